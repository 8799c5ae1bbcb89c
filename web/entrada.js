'use strict';
document.addEventListener('DOMContentLoaded', () => {
  const message = document.getElementById('mensagem');
  const params = new URLSearchParams(location.search);
  if (params.get('expirada')) Zelvarin.show(message, 'Sessão expirada. Entre de novo.', false);
  document.getElementById('login').addEventListener('submit', async (event) => {
    event.preventDefault();
    const button = document.getElementById('entrar');
    button.disabled = true;
    try {
      await Zelvarin.call('POST', '/api/login', {
        usuario: document.getElementById('usuario').value,
        senha: document.getElementById('senha').value,
      });
      const back = params.get('voltar');
      location.href = back && /^\/[a-z]+\.html$/.test(back) ? back : '/lote.html';
    } catch (e) {
      Zelvarin.show(message, e.message, false);
      document.getElementById('senha').value = '';
      document.getElementById('senha').focus();
    } finally {
      button.disabled = false;
    }
  });
});

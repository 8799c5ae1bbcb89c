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
      const answer = await Zelvarin.call('POST', '/api/login', {
        usuario: document.getElementById('usuario').value,
        senha: document.getElementById('senha').value,
      });
      const back = params.get('voltar');
      const page = back && /^\/[a-z]+\.html$/.test(back) ? back : '/lote.html';
      // A password given by someone else is changed first.
      location.href = answer.trocarSenha ? '/senha.html?voltar=' + encodeURIComponent(page) : page;
    } catch (e) {
      Zelvarin.show(message, e.message, false);
      document.getElementById('senha').value = '';
      document.getElementById('senha').focus();
    } finally {
      button.disabled = false;
    }
  });
});

'use strict';
document.addEventListener('DOMContentLoaded', async () => {
  const $ = (id) => document.getElementById(id);
  const message = $('mensagem');
  const params = new URLSearchParams(location.search);
  const s = await Zelvarin.session();
  $('obrigatoria').hidden = !s.trocarSenha;
  $('troca').addEventListener('submit', async (event) => {
    event.preventDefault();
    if ($('nova').value !== $('repetida').value) {
      Zelvarin.show(message, 'A nova senha e a repetição não são iguais.', false);
      $('repetida').focus();
      return;
    }
    $('trocar').disabled = true;
    try {
      await Zelvarin.call('POST', '/api/senha', { atual: $('atual').value, nova: $('nova').value });
      for (const id of ['atual', 'nova', 'repetida']) $(id).value = '';
      const back = params.get('voltar');
      if (s.trocarSenha) {
        location.href = back && /^\/[a-z]+\.html$/.test(back) ? back : '/lote.html';
        return;
      }
      Zelvarin.show(message, 'Senha trocada.', true);
    } catch (e) {
      Zelvarin.show(message, e.message, false);
    } finally {
      $('trocar').disabled = false;
    }
  });
});

'use strict';
document.addEventListener('DOMContentLoaded', async () => {
  const $ = (id) => document.getElementById(id);
  const message = $('mensagem');
  await Zelvarin.session();

  async function search() {
    try {
      const q = new URLSearchParams({ busca: $('busca').value });
      const answer = await Zelvarin.call('GET', '/api/cadastros/' + $('cadastro').value + '?' + q);
      const table = $('lista');
      table.tHead.innerHTML = '';
      const head = table.tHead.insertRow();
      for (const c of answer.colunas) {
        const th = document.createElement('th');
        th.textContent = c;
        head.appendChild(th);
      }
      const body = table.tBodies[0];
      body.innerHTML = '';
      for (const line of answer.linhas) {
        const row = body.insertRow();
        for (const v of line) Zelvarin.cell(row, v);
      }
      Zelvarin.show(message, answer.linhas.length ? '' : 'Nada encontrado.', answer.linhas.length > 0);
    } catch (e) { Zelvarin.show(message, e.message, false); }
  }
  $('procura').addEventListener('submit', (event) => { event.preventDefault(); search(); });
  $('cadastro').addEventListener('change', search);
  await search();
  document.body.dataset.pronta = '1'; // filled in: ready for typing
});

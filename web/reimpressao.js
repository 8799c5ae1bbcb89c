'use strict';
document.addEventListener('DOMContentLoaded', async () => {
  const $ = (id) => document.getElementById(id);
  const message = $('mensagem');
  await Zelvarin.session();
  $('secretaria').add(new Option('TODAS', ''));
  for (const d of await Zelvarin.call('GET', '/api/secretarias'))
    $('secretaria').add(new Option(d.descricao + ' (' + d.cod + ')', d.cod));
  $('ate').value = Zelvarin.today();
  $('de').value = '01/' + Zelvarin.today().slice(3);

  $('filtro').addEventListener('submit', async (event) => {
    event.preventDefault();
    try {
      const q = new URLSearchParams({ de: $('de').value, ate: $('ate').value,
                                      secretaria: $('secretaria').value, fornecedor: $('fornecedor').value });
      const answer = await Zelvarin.call('GET', '/api/recibos?' + q);
      const table = $('recibos');
      table.tHead.innerHTML = '';
      const head = table.tHead.insertRow();
      const mark = document.createElement('th');
      mark.textContent = 'Reimprimir';
      head.appendChild(mark);
      for (const c of answer.colunas) {
        const th = document.createElement('th');
        th.textContent = c;
        head.appendChild(th);
      }
      const body = table.tBodies[0];
      body.innerHTML = '';
      for (const line of answer.linhas) {
        const row = body.insertRow();
        const box = document.createElement('input');
        box.type = 'checkbox';
        box.value = line[0];
        box.setAttribute('aria-label', 'Reimprimir o recibo ' + line[0]);
        box.addEventListener('change', () => {
          $('reimprimir').disabled = !document.querySelector('#recibos input:checked');
        });
        row.insertCell().appendChild(box);
        line.forEach((v, i) => Zelvarin.cell(row, v, i === line.length - 1 ? 'valor' : ''));
      }
      $('mais').hidden = !answer.mais;
      Zelvarin.show(message, answer.linhas.length ? '' : 'Nenhum recibo no período.', answer.linhas.length > 0);
    } catch (e) { Zelvarin.show(message, e.message, false); }
  });

  $('reimprimir').addEventListener('click', async () => {
    const codes = [...document.querySelectorAll('#recibos input:checked')].map((b) => b.value);
    try {
      await Zelvarin.download('/api/recibos.pdf?reimpressao=1&codigos=' + codes.join(','), 'reimpressao.pdf');
      await Zelvarin.call('POST', '/api/recibos/reimpressos', { codigos: codes });
      Zelvarin.show(message, 'Recibos reimpressos: ' + codes.join(', ') + '.', true);
    } catch (e) { Zelvarin.show(message, e.message, false); }
  });
  // Receipts stored and not printed, this clerk's (or everyone's) of a kind:
  // printed from here, confirmed only after their PDF was downloaded.
  let waiting = [];
  async function listWaiting() {
    const q = new URLSearchParams({ tipo: $('tipo-espera').value });
    if ($('todos-emissores').checked)
      q.set('todos', '1');
    waiting = await Zelvarin.call('GET', '/api/recibos/a-imprimir?' + q);
    const body = $('espera').tBodies[0];
    body.innerHTML = '';
    for (const r of waiting) {
      const row = body.insertRow();
      const date = /^\d{4}-\d{2}-\d{2}$/.test(r.Data) ? r.Data.slice(8, 10) + '/' + r.Data.slice(5, 7) + '/' + r.Data.slice(0, 4)
                                                     : r.Data;
      for (const v of [r.Cod, date, r.Fornecedor, r.Emissor])
        Zelvarin.cell(row, v);
      Zelvarin.cell(row, Zelvarin.money(Math.round(parseFloat(r.Total) * 100)), 'valor');
    }
    $('baixar-espera').disabled = waiting.length === 0;
    $('impressos-espera').disabled = true;
  }
  $('aguardando').addEventListener('submit', async (event) => {
    event.preventDefault();
    try {
      await listWaiting();
      Zelvarin.show(message, waiting.length ? '' : 'Nenhum recibo à espera de impressão.', true);
    } catch (e) { Zelvarin.show(message, e.message, false); }
  });
  $('baixar-espera').addEventListener('click', async () => {
    try {
      await Zelvarin.download('/api/recibos.pdf?codigos=' + waiting.map((r) => r.Cod).join(','), 'a-imprimir.pdf');
      $('impressos-espera').disabled = false;
      $('impressos-espera').focus();
    } catch (e) { Zelvarin.show(message, e.message, false); }
  });
  $('impressos-espera').addEventListener('click', async () => {
    try {
      const codes = waiting.map((r) => r.Cod);
      await Zelvarin.call('POST', '/api/recibos/impressos', { codigos: codes });
      await listWaiting();
      Zelvarin.show(message, 'Recibos impressos: ' + codes.join(', ') + '.', true);
    } catch (e) { Zelvarin.show(message, e.message, false); }
  });
  document.body.dataset.pronta = '1'; // filled in: ready for typing
});

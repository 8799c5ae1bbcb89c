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
  document.body.dataset.pronta = '1'; // filled in: ready for typing
});

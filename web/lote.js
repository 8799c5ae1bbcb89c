'use strict';
// The batch window's work: services of a department and kind, found by the
// supplier's name; the list with its total; the batch sent as the CSV the
// command line reads, so the same checks answer; the receipts' PDF; and the
// confirmation that they were printed.
document.addEventListener('DOMContentLoaded', async () => {
  const $ = (id) => document.getElementById(id);
  const message = $('mensagem');
  let services = [];
  let list = [];
  let issued = [];
  await Zelvarin.session();

  const departments = await Zelvarin.call('GET', '/api/secretarias');
  for (const d of departments) $('secretaria').add(new Option(d.descricao + ' (' + d.cod + ')', d.cod));
  $('emissao').value = Zelvarin.today();

  const rent = () => $('tipo').value === 'ALUGUEL DE IMÓVEIS';

  async function loadServices() {
    $('rotuloEncargos').hidden = !rent();
    if (!$('secretaria').value) return;
    services = await Zelvarin.call('GET', '/api/servicos?secretaria=' + encodeURIComponent($('secretaria').value) +
                                   '&tipo=' + encodeURIComponent($('tipo').value));
    filterServices();
  }

  function filterServices() {
    const wanted = Zelvarin.fold($('busca').value.trim());
    const box = $('servico');
    box.innerHTML = '';
    for (const s of services) {
      if (wanted && !Zelvarin.fold(s.nome).includes(wanted)) continue;
      box.add(new Option(s.nome + ' — ' + (s.historico || s.objeto || '') + ' (serviço ' + s.servico + ')', s.servico));
    }
    if (box.options.length) box.selectedIndex = 0;
  }

  function refreshList() {
    const body = $('lista').tBodies[0];
    body.innerHTML = '';
    let total = 0;
    list.forEach((line, i) => {
      const row = body.insertRow();
      Zelvarin.cell(row, line.servico);
      Zelvarin.cell(row, line.nome);
      Zelvarin.cell(row, Zelvarin.money(line.cents), 'valor');
      Zelvarin.cell(row, line.emissao);
      Zelvarin.cell(row, line.competencia);
      const remove = document.createElement('button');
      remove.type = 'button';
      remove.className = 'secundario';
      remove.textContent = 'Excluir';
      remove.setAttribute('aria-label', 'Excluir ' + line.nome + ' da lista');
      remove.addEventListener('click', () => {
        if (confirm('Excluir este recibo da lista de impressão?\n\n' + line.nome + ' — ' + Zelvarin.money(line.cents))) {
          list.splice(i, 1);
          refreshList();
        }
      });
      row.insertCell().appendChild(remove);
      total += line.cents;
    });
    $('total').textContent = Zelvarin.money(total);
    $('quantos').textContent = list.length;
    $('emitir').disabled = list.length === 0;
    $('secretaria').disabled = $('tipo').disabled = list.length > 0; // one batch, one department and kind
  }

  $('secretaria').addEventListener('change', loadServices);
  $('tipo').addEventListener('change', loadServices);
  $('busca').addEventListener('input', filterServices);
  $('busca').addEventListener('keydown', (e) => {
    if (e.key === 'ArrowDown' || e.key === 'Enter') { e.preventDefault(); $('servico').focus(); }
  });
  $('servico').addEventListener('keydown', (e) => {
    if (e.key === 'Enter') { e.preventDefault(); $('valor').focus(); }
  });

  $('linha').addEventListener('submit', (event) => {
    event.preventDefault();
    const chosen = services.find((s) => s.servico === $('servico').value);
    if (!chosen) return Zelvarin.show(message, 'Escolha o serviço.', false);
    const cents = Zelvarin.cents($('valor').value);
    if (!(cents > 0)) return Zelvarin.show(message, 'O valor do recibo deve ser maior que zero.', false);
    const competence = $('competencia').value.trim();
    const line = { servico: chosen.servico, nome: chosen.nome, cents, emissao: $('emissao').value.trim(),
                   competencia: competence, encargos: rent() ? $('encargos').value.trim() : null };
    list.push(line);
    Zelvarin.show(message, '', true);
    refreshList();
    $('valor').value = '';
    $('busca').focus();
    $('busca').select();
  });

  $('limpar').addEventListener('click', () => {
    if (list.length && confirm('Limpar lista de impressão?')) { list = []; refreshList(); }
  });

  // A field as the CSV reads it: quoted when it holds the separator or a quote.
  const field = (text) => (/[;"\r\n]/.test(text) ? '"' + text.replace(/"/g, '""') + '"' : text);

  function batchCsv() {
    const header = 'servico;valor;emissao;competencia' + (rent() ? ';encargos' : '');
    const lines = list.map((l) => [l.servico, (l.cents / 100).toFixed(2), l.emissao, l.competencia]
      .concat(rent() ? [l.encargos || '0'] : []).map(field).join(';'));
    return [header].concat(lines).join('\n') + '\n';
  }

  async function issue(again) {
    $('emitir').disabled = true;
    try {
      const url = '/api/lotes?secretaria=' + encodeURIComponent($('secretaria').value) +
                  '&tipo=' + encodeURIComponent($('tipo').value) + (again ? '&novamente=1' : '');
      issued = await Zelvarin.call('POST', url, batchCsv(), 'text/csv; charset=utf-8');
      list = [];
      refreshList();
      showIssued();
      Zelvarin.show(message, 'Recibos gravados: ' + issued.map((r) => r.Cod).join(', ') +
                    '. Baixe o PDF, imprima e confirme "Impressos".', true);
      $('baixar').focus();
    } catch (e) {
      if (e.status === 409 && e.detalhes && Array.isArray(e.detalhes.recibos)) return repeated(e);
      const lines = (e.detalhes && e.detalhes.linhas) || [];
      Zelvarin.show(message, [e.message].concat(lines).join('\n'), false);
      $('emitir').disabled = list.length === 0;
    }
  }

  // The same batch was issued before (its answer lost, or sent twice): its
  // receipts are named and printing them is what Enter does; issuing again
  // takes the button that says so.
  function repeated(e) {
    const codes = e.detalhes.recibos;
    // The same file means the same lines, in the same order.
    const sameLines = codes.length === list.length;
    const earlier = codes.map((cod, i) => sameLines
      ? { Cod: cod, nome: list[i].nome, Total: (list[i].cents / 100).toFixed(2) } : { Cod: cod });
    $('repetido-texto').textContent = e.message.replace(/\s*Nenhum recibo foi gravado\.\s*$/, '');
    const items = $('repetido-recibos');
    items.innerHTML = '';
    for (const r of earlier) {
      const item = document.createElement('li');
      item.textContent = 'Recibo ' + r.Cod + (r.nome ? ' — ' + r.nome + ' — ' + Zelvarin.money(Math.round(r.Total * 100)) : '');
      items.appendChild(item);
    }
    const dialog = $('repetido');
    dialog.returnValue = '';
    dialog.showModal();
    $('repetido-imprimir').focus();
    dialog.addEventListener('close', async () => {
      if (dialog.returnValue === 'emitir') return issue(true);
      if (dialog.returnValue === 'imprimir') {
        issued = earlier;
        list = [];
        refreshList();
        showIssued();
        Zelvarin.show(message, 'Recibos já emitidos: ' + codes.join(', ') +
                      '. Imprima o PDF e confirme "Impressos".', true);
        await downloadIssued();
        $('impressos').focus();
        return;
      }
      Zelvarin.show(message, e.message, false);
      $('emitir').disabled = list.length === 0;
    }, { once: true });
  }
  for (const button of document.querySelectorAll('#repetido button')) {
    button.addEventListener('click', () => $('repetido').close(button.dataset.escolha));
  }

  function showIssued() {
    const body = $('recibos').tBodies[0];
    body.innerHTML = '';
    for (const r of issued) {
      const row = body.insertRow();
      Zelvarin.cell(row, r.Cod);
      const line = services.find((s) => s.fornecedor === r.Forn);
      Zelvarin.cell(row, r.nome || (line ? line.nome : r.Forn || ''));
      // Receipts issued earlier are known by their code and line only.
      for (const k of ['Total', 'Inss', 'Iss', 'Irrf', 'Liquido'])
        Zelvarin.cell(row, r[k] === undefined ? '' : Zelvarin.money(Math.round(parseFloat(r[k]) * 100)), 'valor');
    }
    $('emitidos').hidden = issued.length === 0;
    // Printed only once their PDF has been downloaded (the server checks it too).
    $('impressos').disabled = true;
  }

  $('emitir').addEventListener('click', () => issue(false));
  async function downloadIssued() {
    try {
      await Zelvarin.download('/api/recibos.pdf?codigos=' + issued.map((r) => r.Cod).join(','),
                              'recibos-' + issued[0].Cod + '.pdf');
      $('impressos').disabled = false;
    } catch (e) { Zelvarin.show(message, e.message, false); }
  }
  $('baixar').addEventListener('click', downloadIssued);
  $('impressos').addEventListener('click', async () => {
    try {
      const answer = await Zelvarin.call('POST', '/api/recibos/impressos', { codigos: issued.map((r) => r.Cod) });
      const missing = answer.naoEncontrados || [];
      Zelvarin.show(message, missing.length ? 'Recibo não encontrado: ' + missing.join(', ')
                                            : 'Recibos gerados com sucesso...', missing.length === 0);
      issued = [];
      showIssued();
      $('secretaria').focus();
    } catch (e) { Zelvarin.show(message, e.message, false); }
  });

  await loadServices();
  document.body.dataset.pronta = '1'; // filled in: ready for typing
});

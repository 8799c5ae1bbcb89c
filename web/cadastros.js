'use strict';
document.addEventListener('DOMContentLoaded', async () => {
  const $ = (id) => document.getElementById(id);
  const message = $('mensagem');
  await Zelvarin.session();
  const forms = {};      // each register's fields, as the server describes them
  let editing = null;    // { register, code } of the record in the form; code '' for a new one
  let confirmed = false; // a warning was shown: the next "Gravar" stores anyway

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
        // The code opens the record for a change.
        const open = document.createElement('button');
        open.type = 'button';
        open.className = 'secundario';
        open.textContent = line[0];
        open.setAttribute('aria-label', 'Alterar ' + line[0]);
        open.addEventListener('click', () => edit(line[0]));
        row.insertCell().appendChild(open);
        for (const v of line.slice(1)) Zelvarin.cell(row, v);
      }
      Zelvarin.show(message, answer.linhas.length ? '' : 'Nada encontrado.', answer.linhas.length > 0);
    } catch (e) { Zelvarin.show(message, e.message, false); }
  }

  async function formOf(register) {
    if (!forms[register]) forms[register] = await Zelvarin.call('GET', '/api/cadastros/' + register + '/formulario');
    return forms[register];
  }

  // The form's fields from the register's description, filled with `values`.
  function fill(form, values) {
    const fields = $('campos');
    fields.innerHTML = '';
    for (const f of form.campos) {
      const label = document.createElement('label');
      if (f.tipo === 'memo') label.className = 'largo';
      const caption = document.createElement('span');
      caption.textContent = f.rotulo + (f.obrigatorio ? ' *' : '');
      label.appendChild(caption);
      let input;
      if (f.tipo === 'opcao') {
        input = document.createElement('select');
        for (const o of [''].concat(f.opcoes)) input.add(new Option(o, o));
      } else if (f.tipo === 'memo') {
        input = document.createElement('textarea');
        input.rows = 4;
        input.cols = 60;
      } else {
        input = document.createElement('input');
        input.autocomplete = 'off';
        if (f.mascara) input.placeholder = f.mascara.replace(/9/g, '_');
        if (f.tipo === 'data') input.placeholder = 'dd/mm/aaaa';
        if (['mascara', 'percentual', 'codigo', 'telefone', 'data'].includes(f.tipo)) input.inputMode = 'numeric';
      }
      input.id = 'campo-' + f.campo;
      input.name = f.campo;
      if (f.obrigatorio) input.setAttribute('aria-required', 'true');
      if (f.tipo === 'percentual' && !form.percentuais) input.readOnly = true;
      input.value = values[f.campo] || '';
      label.appendChild(input);
      fields.appendChild(label);
    }
    $('nota-percentuais').hidden = form.percentuais || !form.campos.some((f) => f.tipo === 'percentual');
  }

  async function show(register, code, values) {
    const form = await formOf(register);
    const what = register === 'fornecedores' ? 'fornecedor' : 'serviço';
    $('titulo-ficha').textContent = code ? 'Alterar ' + what + ' ' + code : 'Novo ' + what;
    editing = { register, code };
    confirmed = false;
    $('gravar').innerHTML = '<u>G</u>ravar';
    fill(form, values);
    $('ficha').hidden = false;
    const first = $('campos').querySelector('input:not([readonly]), select, textarea');
    if (first) first.focus();
  }

  async function add() {
    try {
      const register = $('cadastro').value;
      const form = await formOf(register);
      const values = Object.assign({}, form.novo);
      // An operator's new service takes its kind's percentages when stored.
      if (!form.percentuais) for (const f of form.campos) if (f.tipo === 'percentual') values[f.campo] = '';
      await show(register, '', values);
      Zelvarin.show(message, '', true);
    } catch (e) { Zelvarin.show(message, e.message, false); }
  }

  async function edit(code) {
    try {
      const register = $('cadastro').value;
      const values = await Zelvarin.call('GET', '/api/cadastros/' + register + '/' + code);
      await show(register, code, values);
      Zelvarin.show(message, '', true);
    } catch (e) { Zelvarin.show(message, e.message, false); }
  }

  function close() {
    $('ficha').hidden = true;
    editing = null;
    $('novo').focus();
  }

  async function save() {
    if (!editing) return;
    const fields = {};
    for (const input of $('campos').querySelectorAll('input, select, textarea')) fields[input.name] = input.value;
    const url = '/api/cadastros/' + editing.register + (editing.code ? '/' + editing.code : '');
    try {
      const answer = await Zelvarin.call('POST', url, { campos: fields, confirmado: confirmed });
      const what = editing.register === 'fornecedores' ? 'Fornecedor' : 'Serviço';
      $('busca').value = editing.register === 'fornecedores' ? (fields.NOME || '') : '';
      close();
      await search();
      Zelvarin.show(message, what + ' ' + answer.codigo + ' gravado.', true);
    } catch (e) {
      const d = e.detalhes || {};
      if (d.aviso) {
        // A warning, as the window's message box: stored once confirmed.
        confirmed = true;
        $('gravar').textContent = 'Gravar assim mesmo';
        Zelvarin.show(message, e.message + '\nPara gravar assim mesmo, escolha "Gravar assim mesmo".', false);
        $('gravar').focus();
        return;
      }
      Zelvarin.show(message, e.message, false);
      const field = d.campo && $('campo-' + d.campo);
      if (field) field.focus();
    }
  }

  $('procura').addEventListener('submit', (event) => { event.preventDefault(); search(); });
  $('cadastro').addEventListener('change', () => { close(); search(); });
  $('novo').addEventListener('click', add);
  $('ficha').addEventListener('submit', (event) => { event.preventDefault(); save(); });
  $('abandonar').addEventListener('click', close);
  $('ficha').addEventListener('keydown', (event) => { if (event.key === 'Escape') close(); });
  // A change of a field after a warning asks again.
  $('campos').addEventListener('input', () => {
    if (confirmed) { confirmed = false; $('gravar').innerHTML = '<u>G</u>ravar'; }
  });
  await search();
  document.body.dataset.pronta = '1'; // filled in: ready for typing
});

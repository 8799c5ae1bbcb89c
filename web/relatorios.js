'use strict';
document.addEventListener('DOMContentLoaded', async () => {
  const $ = (id) => document.getElementById(id);
  const message = $('mensagem');
  const session = await Zelvarin.session();
  // What only another role may do is not offered.
  for (const item of document.querySelectorAll('[data-perfil]'))
    if (item.dataset.perfil !== session.perfil) item.remove();
  $('secretaria').add(new Option('TODAS', ''));
  for (const d of await Zelvarin.call('GET', '/api/secretarias'))
    $('secretaria').add(new Option(d.descricao + ' (' + d.cod + ')', d.cod));
  $('ate').value = Zelvarin.today();
  $('de').value = '01/' + Zelvarin.today().slice(3);
  $('ano').value = String(new Date().getFullYear() - 1);
  $('mes').value = Zelvarin.today().slice(3);

  // The fields each report takes, as the command line's options.
  const fields = {
    'servicos': ['formato', 'periodo', 'secretaria', 'fornecedor'],
    'impostos-fornecedor': ['formato', 'periodo', 'secretaria', 'fornecedor'],
    'impostos-recolhidos': ['formato', 'periodo', 'secretaria', 'classificacao'],
    'ir-transportes': ['formato', 'periodo', 'secretaria', 'fornecedor'],
    'comprovante': ['formato', 'ano', 'secretaria', 'fornecedor'],
    'resumo-mes': ['formato', 'mes'],
    'eventos': ['mes'],
    'auditoria': ['periodo'],
  };
  function showFields() {
    const wanted = fields[$('tipo').value];
    for (const label of document.querySelectorAll('[data-para]'))
      label.hidden = !wanted.includes(label.dataset.para);
  }
  $('tipo').addEventListener('change', showFields);
  showFields();

  $('relatorio').addEventListener('submit', async (event) => {
    event.preventDefault();
    const kind = $('tipo').value;
    const wanted = fields[kind];
    const q = new URLSearchParams();
    if (wanted.includes('periodo')) { q.set('de', $('de').value); q.set('ate', $('ate').value); }
    if (wanted.includes('ano')) q.set('ano', $('ano').value);
    if (wanted.includes('mes')) q.set('mes', $('mes').value);
    if (wanted.includes('secretaria') && $('secretaria').value) q.set('secretaria', $('secretaria').value);
    if (wanted.includes('fornecedor') && $('fornecedor').value) q.set('fornecedor', $('fornecedor').value);
    if (wanted.includes('classificacao')) {
      if ($('classificacao').value) q.set('classificacao', $('classificacao').value);
      if ($('tiposervico').value) q.set('tipo', $('tiposervico').value);
    }
    try {
      if (kind === 'auditoria') {
        await Zelvarin.download('/api/auditoria.csv?' + q, 'auditoria.csv');
        Zelvarin.show(message, 'Auditoria gerada: auditoria.csv', true);
        return;
      }
      if (kind === 'eventos') {
        const [month, year] = $('mes').value.split('/');
        const zip = 'eventos-' + year + '-' + month + '.zip';
        await Zelvarin.download('/api/eventos.zip?' + q, zip);
        Zelvarin.show(message, 'Eventos do mês gerados: ' + zip, true);
        return;
      }
      const name = kind + '.' + $('formato').value;
      await Zelvarin.download('/api/relatorios/' + name + '?' + q, name);
      Zelvarin.show(message, 'Relatório gerado: ' + name, true);
    } catch (e) { Zelvarin.show(message, e.message, false); }
  });
  document.body.dataset.pronta = '1'; // filled in: ready for typing
});

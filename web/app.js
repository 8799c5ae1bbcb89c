// Shared by every page: the session, calls to the JSON interface, and the
// little helpers the pages use. No library, no build step.
'use strict';

const Zelvarin = (() => {
  let csrf = '';

  // The page's session; without one, back to the login page.
  async function session() {
    const r = await fetch('/api/sessao', { credentials: 'same-origin' });
    if (r.status === 401) {
      location.href = '/?voltar=' + encodeURIComponent(location.pathname);
      throw new Error('sem sessão');
    }
    const s = await r.json();
    csrf = s.csrf;
    // A password given by someone else is changed before anything else.
    if (s.trocarSenha && location.pathname !== '/senha.html') {
      location.href = '/senha.html?voltar=' + encodeURIComponent(location.pathname);
      throw new Error('troque a senha');
    }
    const who = document.querySelector('.usuario');
    if (who) who.textContent = s.usuario + ' (' + s.perfil.toLowerCase() + ')';
    return s;
  }

  // A call to the interface; changes carry the session's CSRF token. Throws
  // an Error with the server's message when refused.
  async function call(method, url, body, contentType) {
    const headers = {};
    if (method !== 'GET') headers['X-CSRF-Token'] = csrf;
    if (body !== undefined) headers['Content-Type'] = contentType || 'application/json';
    const r = await fetch(url, {
      method, headers, credentials: 'same-origin',
      body: body === undefined ? undefined : (typeof body === 'string' ? body : JSON.stringify(body)),
    });
    if (r.status === 401 && url !== '/api/login') {
      location.href = '/?expirada=1&voltar=' + encodeURIComponent(location.pathname);
      throw new Error('Sessão expirada.');
    }
    const type = r.headers.get('Content-Type') || '';
    if (!r.ok) {
      const e = type.startsWith('application/json') ? await r.json() : { erro: await r.text() };
      if (r.status === 403 && e.trocarSenha && location.pathname !== '/senha.html') {
        location.href = '/senha.html?voltar=' + encodeURIComponent(location.pathname);
      }
      const error = new Error(e.erro || ('Erro ' + r.status));
      error.detalhes = e;
      error.status = r.status;
      throw error;
    }
    return type.startsWith('application/json') ? r.json() : r.blob();
  }

  // A download through a link, so the browser saves it as it would any file.
  async function download(url, name) {
    const blob = await call('GET', url);
    const a = document.createElement('a');
    a.href = URL.createObjectURL(blob);
    a.download = name;
    document.body.appendChild(a);
    a.click();
    setTimeout(() => { URL.revokeObjectURL(a.href); a.remove(); }, 1000);
  }

  function show(element, text, ok) {
    element.textContent = text;
    element.className = 'mensagem ' + (ok ? 'ok' : 'erro');
    if (text) element.focus();
  }

  // Without accents and in capitals: "Saúde" finds "SAUDE" and "saude".
  function fold(text) {
    return (text || '').normalize('NFD').replace(/[\u0300-\u036f]/g, '').toUpperCase();
  }

  // "1.234,56" or "1234.56" -> cents; NaN when it is not an amount.
  function cents(typed) {
    let t = (typed || '').trim().replace(/\s/g, '');
    if (/,\d{1,2}$/.test(t) || t.includes(',')) t = t.replace(/\./g, '').replace(',', '.');
    if (!/^\d+(\.\d{1,2})?$/.test(t)) return NaN;
    return Math.round(parseFloat(t) * 100);
  }

  function money(centsValue) {
    return (centsValue / 100).toLocaleString('pt-BR', { style: 'currency', currency: 'BRL' });
  }

  function today() {
    return new Date().toLocaleDateString('pt-BR', { day: '2-digit', month: '2-digit', year: 'numeric' });
  }

  function cell(row, text, className) {
    const td = row.insertCell();
    td.textContent = text;
    if (className) td.className = className;
    return td;
  }

  async function logOut() {
    try { await call('POST', '/api/logout'); } catch (e) { /* gone already */ }
    location.href = '/';
  }

  document.addEventListener('DOMContentLoaded', () => {
    const out = document.getElementById('sair');
    if (out) out.addEventListener('click', logOut);
  });

  return { session, call, download, show, fold, cents, money, today, cell };
})();

#!/usr/bin/env python3
"""A clerk's day in headless Chromium against a running zelvarin-web.

Usage: clerkday.py URL DOWNLOADS PICTURES [operator]
Prints one JSON line with what the pages showed; fails (exit 1) on any step
that did not happen. The test that starts the server checks the rest.
With "operator" (a server whose sessions expire after a second or two):
what an operator's pages leave out, and an expired session sent back to the
login.
"""
import json
import os
import sys
import time

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.common.exceptions import StaleElementReferenceException
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support import expected_conditions as ec
from selenium.webdriver.support.ui import Select, WebDriverWait

url, downloads, pictures = sys.argv[1:4]
operator = len(sys.argv) > 4 and sys.argv[4] == 'operator'

options = webdriver.ChromeOptions()
options.binary_location = '/usr/bin/chromium'
for argument in ('--headless=new', '--no-sandbox', '--disable-dev-shm-usage', '--disable-gpu',
                 '--window-size=1280,900', '--lang=pt-BR', '--no-proxy-server'):
    options.add_argument(argument)
options.add_experimental_option('prefs', {
    'download.default_directory': downloads,
    'download.prompt_for_download': False,
    'safebrowsing.enabled': False,
})
driver = webdriver.Chrome(service=Service('/usr/bin/chromedriver'), options=options)
# The pages redraw their tables whole: an element read while it is replaced
# is looked for again.
wait = WebDriverWait(driver, 60, ignored_exceptions=(StaleElementReferenceException,))
for old in ('falha.png', 'falha.html'):
    if os.path.exists(os.path.join(pictures, old)):
        os.remove(os.path.join(pictures, old))
result = {}


def picture(name):
    driver.save_screenshot(os.path.join(pictures, name + '.png'))


def message(kind):
    return wait.until(ec.visibility_of_element_located((By.CSS_SELECTOR, '#mensagem.' + kind))).text


def downloaded(name):
    path = os.path.join(downloads, name)
    for _ in range(600):
        if os.path.exists(path) and not os.path.exists(path + '.crdownload') and os.path.getsize(path) > 0:
            return path
        time.sleep(0.1)
    raise AssertionError('download missing: ' + name)


def opened(page):
    """The page, once its script has filled it in."""
    driver.get(url + page)
    wait.until(ec.presence_of_element_located((By.CSS_SELECTOR, 'body[data-pronta]')))


def log_in(user, password):
    field = wait.until(ec.element_to_be_clickable((By.ID, 'usuario')))
    field.clear()
    field.send_keys(user)
    driver.find_element(By.ID, 'senha').send_keys(password + Keys.ENTER)


def operator_day():
    """An operator: no administrator's items, then an idle session expires."""
    driver.get(url + '/')
    log_in('OPERA', 'senha-do-operador')
    wait.until(ec.url_contains('/lote.html'))
    opened('/relatorios.html')
    result['reports'] = [o.get_attribute('value') for o in Select(driver.find_element(By.ID, 'tipo')).options]
    picture('operador-relatorios')
    opened('/cadastros.html')
    Select(driver.find_element(By.ID, 'cadastro')).select_by_value('servicos')
    wait.until(lambda d: 'FORNECEDOR' in d.find_element(By.CSS_SELECTOR, '#lista thead').text)
    driver.find_element(By.ID, 'novo').send_keys(Keys.ENTER)
    wait.until(lambda d: d.switch_to.active_element.get_attribute('id') == 'campo-Programa')
    result['percentagesReadOnly'] = all(driver.find_element(By.ID, 'campo-' + f).get_attribute('readonly') is not None
                                        for f in ('Inss', 'BaseInss', 'Iss', 'BaseIR'))
    result['percentagesNote'] = driver.find_element(By.ID, 'nota-percentuais').is_displayed()
    picture('operador-servico-novo')
    # Left idle past the server's limit, the next search goes back to the login.
    opened('/cadastros.html')
    time.sleep(4.5)
    driver.find_element(By.ID, 'busca').send_keys('joao' + Keys.ENTER)
    wait.until(ec.url_contains('expirada=1'))
    result['expired'] = message('erro')
    picture('operador-sessao-expirada')
    # Logging in again returns to the page that was open.
    log_in('OPERA', 'senha-do-operador')
    wait.until(ec.url_contains('/cadastros.html'))
    wait.until(ec.presence_of_element_located((By.CSS_SELECTOR, 'body[data-pronta]')))
    result['back'] = driver.current_url.split('/')[-1]
    print(json.dumps(result, ensure_ascii=False))


try:
    if operator:
        operator_day()
        sys.exit(0)
    driver.get(url + '/')
    picture('entrada')
    log_in('ADMIN', 'errada')
    result['wrongPassword'] = message('erro')
    picture('entrada-senha-errada')
    log_in('ADMIN', 'admin')
    wait.until(ec.url_contains('/lote.html'))
    wait.until(ec.presence_of_element_located((By.CSS_SELECTOR, 'body[data-pronta]')))

    # The batch: department and kind, then two lines from the keyboard.
    wait.until(lambda d: len(Select(d.find_element(By.ID, 'secretaria')).options) > 0)
    Select(driver.find_element(By.ID, 'secretaria')).select_by_value('000002')
    Select(driver.find_element(By.ID, 'tipo')).select_by_visible_text('SERVIÇOS')
    wait.until(lambda d: len(Select(d.find_element(By.ID, 'servico')).options) == 3)

    def two_lines():
        for search, amount, date in (('ana', '3.000,00', '05/03/2026'), ('joao conc', '1.000,00', '09/03/2026')):
            box = driver.find_element(By.ID, 'busca')
            box.clear()
            box.send_keys(search)
            wait.until(lambda d: all(search.split()[0].upper() in o.text.upper().replace('Ã', 'A')
                                     for o in Select(d.find_element(By.ID, 'servico')).options))
            box.send_keys(Keys.ENTER)  # to the list of services
            driver.switch_to.active_element.send_keys(Keys.ENTER)  # to the amount
            driver.switch_to.active_element.send_keys(amount)
            issued = driver.find_element(By.ID, 'emissao')
            issued.clear()
            issued.send_keys(date)
            competence = driver.find_element(By.ID, 'competencia')
            competence.clear()
            competence.send_keys('REFERENTE A MARCO/2026' + Keys.ENTER)
        wait.until(lambda d: d.find_element(By.ID, 'quantos').text == '2')

    def printed():
        driver.find_element(By.ID, 'impressos').click()
        wait.until(ec.invisibility_of_element_located((By.ID, 'emitidos')))

    two_lines()
    result['total'] = driver.find_element(By.ID, 'total').text
    picture('lote-lista')
    driver.find_element(By.ID, 'emitir').click()
    text = message('ok')
    result['codes'] = text.split('Recibos gravados: ')[1].split('.')[0]
    picture('lote-emitidos')
    driver.find_element(By.ID, 'baixar').click()
    downloaded('recibos-000001.pdf')
    driver.find_element(By.ID, 'impressos').click()
    wait.until(lambda d: 'Recibos gerados com sucesso' in d.find_element(By.ID, 'mensagem').text)
    picture('lote-impressos')

    # The same batch again, as after an answer lost: the earlier receipts are
    # named, and Enter prints them; nothing new is stored.
    two_lines()
    driver.find_element(By.ID, 'emitir').click()
    dialog = wait.until(ec.visibility_of_element_located((By.ID, 'repetido')))
    result['repeatNames'] = [item.text for item in dialog.find_elements(By.CSS_SELECTOR, '#repetido-recibos li')]
    result['repeatDefault'] = driver.switch_to.active_element.text
    picture('lote-repetido')
    driver.switch_to.active_element.send_keys(Keys.ENTER)
    downloaded('recibos-000001 (1).pdf')
    result['repeatPrinted'] = wait.until(
        lambda d: (lambda t: t if 'Recibos já emitidos' in t else False)(d.find_element(By.ID, 'mensagem').text))
    result['repeatListLeft'] = driver.find_element(By.ID, 'quantos').text
    picture('lote-repetido-impressao')
    printed()

    # Once more, and this time issued again on purpose, by its own button.
    two_lines()
    driver.find_element(By.ID, 'emitir').click()
    wait.until(ec.visibility_of_element_located((By.ID, 'repetido')))
    driver.find_element(By.ID, 'repetido-emitir').click()
    result['issuedAgain'] = wait.until(
        lambda d: (lambda t: t.split('Recibos gravados: ')[1].split('.')[0] if 'Recibos gravados' in t else False)(
            d.find_element(By.ID, 'mensagem').text))
    # "Impressos" waits for the PDF.
    result['printedBeforeDownload'] = driver.find_element(By.ID, 'impressos').is_enabled()

    # Left without printing: they wait on the reprint page's list, and are
    # printed and confirmed from there.
    opened('/reimpressao.html')
    driver.find_element(By.ID, 'aguardando').submit()
    wait.until(lambda d: len(d.find_elements(By.CSS_SELECTOR, '#espera tbody tr')) == 2)
    result['waitingCodes'] = [row.find_element(By.CSS_SELECTOR, 'td').text
                              for row in driver.find_elements(By.CSS_SELECTOR, '#espera tbody tr')]
    result['waitingConfirmBeforeDownload'] = driver.find_element(By.ID, 'impressos-espera').is_enabled()
    picture('reimpressao-a-imprimir')
    driver.find_element(By.ID, 'baixar-espera').click()
    downloaded('a-imprimir.pdf')
    wait.until(ec.element_to_be_clickable((By.ID, 'impressos-espera'))).click()
    result['waitingPrinted'] = wait.until(
        lambda d: (lambda t: t if 'Recibos impressos' in t else False)(d.find_element(By.ID, 'mensagem').text))
    result['waitingLeft'] = len(driver.find_elements(By.CSS_SELECTOR, '#espera tbody tr'))

    # Reprint: the period's receipts listed.
    opened('/reimpressao.html')
    de = driver.find_element(By.ID, 'de')
    de.clear()
    de.send_keys('01/03/2026')
    ate = driver.find_element(By.ID, 'ate')
    ate.clear()
    ate.send_keys('31/03/2026' + Keys.ENTER)
    wait.until(lambda d: len(d.find_elements(By.CSS_SELECTOR, '#recibos tbody tr')) == 4)
    driver.find_elements(By.CSS_SELECTOR, '#recibos tbody input')[0].click()
    picture('reimpressao')

    # A report as CSV.
    opened('/relatorios.html')
    result['reports'] = [o.get_attribute('value') for o in Select(driver.find_element(By.ID, 'tipo')).options]
    Select(driver.find_element(By.ID, 'formato')).select_by_value('csv')
    de = driver.find_element(By.ID, 'de')
    de.clear()
    de.send_keys('01/03/2026')
    ate = driver.find_element(By.ID, 'ate')
    ate.clear()
    ate.send_keys('31/03/2026' + Keys.ENTER)
    downloaded('servicos.csv')
    picture('relatorios')

    # The suppliers found by a name typed without accents.
    opened('/cadastros.html')
    wait.until(lambda d: len(d.find_elements(By.CSS_SELECTOR, '#lista tbody tr')) == 2)
    box = driver.find_element(By.ID, 'busca')
    box.send_keys('joao' + Keys.ENTER)
    first = '#lista tbody tr td:nth-child(2)'
    result['supplierFound'] = wait.until(
        lambda d: (lambda name: name if name != 'ANA LIMA' else False)(d.find_element(By.CSS_SELECTOR, first).text))
    picture('cadastros')

    # A new supplier from the keyboard: the form opens on its first field,
    # Enter stores it, and the list then finds it by a name without accents.
    driver.find_element(By.ID, 'novo').send_keys(Keys.ENTER)
    wait.until(lambda d: d.switch_to.active_element.get_attribute('id') == 'campo-NOME')
    for field, typed in (('NOME', 'Márcia Antônia'), ('CPF', '111.444.777-35'), ('RG', '998877'), ('DEP', '0')):
        driver.find_element(By.ID, 'campo-' + field).send_keys(typed)
    picture('cadastros-novo')
    driver.find_element(By.ID, 'campo-DEP').send_keys(Keys.ENTER)
    result['supplierSaved'] = message('ok')
    box = driver.find_element(By.ID, 'busca')
    box.clear()
    box.send_keys('marcia antonia' + Keys.ENTER)
    result['supplierCreated'] = wait.until(
        lambda d: (lambda name: name if name.startswith('M') else False)(d.find_element(By.CSS_SELECTOR, first).text))
    picture('cadastros-gravado')
    print(json.dumps(result, ensure_ascii=False))
except Exception:
    picture('falha')
    with open(os.path.join(pictures, 'falha.html'), 'w', encoding='utf-8') as page:
        page.write(driver.page_source)
    raise
finally:
    driver.quit()

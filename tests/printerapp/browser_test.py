"""vel-printer-app's accessories page in a real browser: Debian's headless Chromium, driven through
chromedriver by Selenium, installs the duplex unit and the stapler on a printer's accessories
page (reached by the link on the printer's page), and the printer's sides-supported and
finishings-supported change. The page after saving is kept as a screenshot, the test's artifact
(WORK/app/accessories.png).

    browser_test.py VEL_PRINTER_APP WORK
"""
import os
import shutil
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
try:
    from selenium import webdriver
    from selenium.webdriver.chrome.service import Service
    from selenium.webdriver.common.by import By
except ImportError:
    # Debian's Selenium is its own Python's: run there when this one lacks it.
    if os.path.exists('/usr/bin/python3') and os.path.realpath(sys.executable) != \
            os.path.realpath('/usr/bin/python3') and 'VEL_BROWSER_TEST_REEXEC' not in os.environ:
        os.environ['VEL_BROWSER_TEST_REEXEC'] = '1'
        os.execv('/usr/bin/python3', ['/usr/bin/python3'] + sys.argv)
    print('SKIPPED: python3-selenium is not installed (scripts/setup installs it)')
    sys.exit(77)

sys.path.insert(0, HERE)
from app_harness import PrinterApp, free_port, require  # noqa: E402

PROGRAM, WORK = (sys.argv[1:3] + ['', ''])[:2]
CHROMIUM = shutil.which('chromium')
CHROMEDRIVER = shutil.which('chromedriver')


def browser(profile):
    options = webdriver.ChromeOptions()
    options.binary_location = CHROMIUM
    for flag in ('--headless', '--no-sandbox', '--disable-gpu', '--disable-quic',
                 '--no-first-run', '--disable-background-networking',
                 '--disable-component-update', '--disable-sync', '--window-size=1200,1000',
                 '--user-data-dir=' + profile):
        options.add_argument(flag)
    service = Service(CHROMEDRIVER, port=free_port())
    return webdriver.Chrome(service=service, options=options)


def main():
    require('ipptool')
    if CHROMIUM is None or CHROMEDRIVER is None:
        print('SKIPPED: chromium or chromium-driver is not installed (scripts/setup installs them)')
        return 77
    os.makedirs(WORK, exist_ok=True)
    failures = []

    def check(condition, what):
        if not condition:
            failures.append(what)
            print('FAIL: ' + what)

    with PrinterApp(PROGRAM, WORK) as app:
        app.add('vel', 'vel-laser-pclxl')
        names = ['sides-supported', 'finishings-supported']
        before = app.attributes('vel', names)
        check(before.get('sides-supported') == ['one-sided'] and
              before.get('finishings-supported') == ['none'], 'before: %s' % before)
        driver = browser(os.path.join(app.work, 'profile'))
        try:
            driver.set_page_load_timeout(60)
            driver.get('http://127.0.0.1:%d/vel/' % app.port)
            driver.find_element(By.LINK_TEXT, 'Accessories').click()
            for keyword in ('OptionDuplex', 'OptionStapler'):
                box = driver.find_element(By.ID, 'accessory-' + keyword)
                if not box.is_selected():
                    box.click()
            driver.find_element(By.ID, 'save').click()
            page = driver.page_source
            check('Accessories saved.' in page, 'the page says the accessories are saved')
            check(driver.find_element(By.ID, 'accessory-OptionDuplex').is_selected(),
                  'the duplex unit shows installed after saving')
            driver.save_screenshot(os.path.join(app.work, 'accessories.png'))
        finally:
            driver.quit()
        after = app.attributes('vel', names)
        check('two-sided-long-edge' in after.get('sides-supported', []),
              'two-sided after the page: %s' % after)
        check('staple' in after.get('finishings-supported', []), 'staple after the page: %s' % after)
    if failures:
        return 1
    print('all checks passed; screenshot in %s' % os.path.join(app.work, 'accessories.png'))
    return 0


if __name__ == '__main__':
    sys.exit(main())

"""A private vel-printer-app for tests: a server on a free loopback port, its state in a folder of
the test's own, its printers writing to file: devices in that folder; started and ended by the
test (SIGTERM, then SIGKILL after a deadline), also when the test fails.

    with PrinterApp(program, work) as app:
        out = app.add('vel', 'vel-laser-pclxl')      # a file: device folder; one NAME.prn a job
        app.ipp('print/vel', 'print.test', document, {'media': 'iso_a4_210x297mm'})
        app.set_accessories('vel', ['OptionDuplex'])  # the accessories page, as a browser posts it
        app.restart()

The program runs through a link named after the test's folder: PAPPL names its local socket
(what `add` talks through) after the program, so servers of parallel tests never meet.
"""
import html.parser
import http.cookiejar
import os
import re
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time
import urllib.parse
import urllib.request

SKIP = 77


def free_port():
    with socket.socket() as s:
        s.bind(('127.0.0.1', 0))
        return s.getsockname()[1]


def require(*tools):
    missing = [t for t in tools if shutil.which(t) is None]
    if missing:
        print('SKIPPED: %s not installed (scripts/setup installs it)' % ', '.join(missing))
        sys.exit(SKIP)


class PrinterApp:
    def __init__(self, program, work, name='app', environment=None):
        self.work = os.path.abspath(os.path.join(work, name))
        shutil.rmtree(self.work, ignore_errors=True)
        os.makedirs(self.work)
        # The link's name is unique among the running tests: the folder is the test's own.
        self.link = os.path.join(self.work, 'vel-printer-app-%d' % os.getpid())
        os.symlink(os.path.abspath(program), self.link)
        self.home = os.path.join(self.work, 'home')
        os.makedirs(self.home)
        self.tmp = os.path.join(self.work, 'tmp')
        os.makedirs(self.tmp)
        self.port = free_port()
        self.process = None
        self.log = os.path.join(self.work, 'server.log')
        self.environment = dict(environment or {})

    def env(self):
        env = dict(os.environ, HOME=self.home, TMPDIR=self.tmp, **self.environment)
        env.pop('XDG_RUNTIME_DIR', None)
        return env

    def start(self):
        self.output = open(os.path.join(self.work, 'server.out'), 'ab')
        self.process = subprocess.Popen(
            [self.link, 'server', '-o', 'server-port=%d' % self.port,
             '-o', 'listen-hostname=127.0.0.1', '-o', 'log-file=' + self.log,
             '-o', 'log-level=debug'],
            env=self.env(), stdout=self.output, stderr=subprocess.STDOUT)
        deadline = time.time() + 60
        while time.time() < deadline:
            if self.process.poll() is not None:
                raise RuntimeError('the server ended at its start:\n' + self.server_output())
            try:
                with socket.create_connection(('127.0.0.1', self.port), timeout=1):
                    return self
            except OSError:
                time.sleep(0.2)
        raise RuntimeError('the server does not answer on port %d' % self.port)

    def stop(self, deadline=20):
        """Ends the server: SIGTERM, and SIGKILL when it has not ended by the deadline. Returns
        its exit status (None when it had to be killed)."""
        if self.process is None:
            return 0
        process, self.process = self.process, None
        if process.poll() is None:
            process.send_signal(signal.SIGTERM)
            try:
                return process.wait(deadline)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()
                return None
        return process.returncode

    def restart(self):
        self.stop()
        return self.start()

    def __enter__(self):
        return self.start()

    def __exit__(self, *exc):
        self.stop()

    def server_output(self):
        try:
            with open(os.path.join(self.work, 'server.out'), 'rb') as f:
                return f.read().decode('utf-8', 'replace')[-4000:]
        except OSError:
            return ''

    def log_text(self):
        try:
            with open(self.log, encoding='utf-8', errors='replace') as f:
                return f.read()
        except OSError:
            return ''

    def run(self, *args, check=True):
        """A sub-command of the program (add, jobs, ...) against this server."""
        run = subprocess.run([self.link] + list(args), env=self.env(), capture_output=True,
                             text=True, timeout=60)
        if check and run.returncode != 0:
            raise RuntimeError('%s %s: %s%s' % (os.path.basename(self.link), ' '.join(args),
                                                run.stdout, run.stderr))
        return run

    def add(self, name, driver, device=None):
        """Adds a printer; its device is a new folder of its own (one NAME.prn a job) unless
        `device` names another. Returns the folder."""
        out = os.path.join(self.work, 'out-' + name)
        os.makedirs(out, exist_ok=True)
        self.run('add', '-d', name, '-m', driver, '-v', device or 'file://' + out)
        return out

    def uri(self, printer=None):
        path = 'ipp/print/' + printer if printer else 'ipp/system'
        return 'ipp://127.0.0.1:%d/%s' % (self.port, path)

    def ipptool(self, printer, test, document=None, defines=None, verbose=False, check=True):
        """Runs an ipptool test file (a path, or the text of one) against a printer; returns
        ipptool's output."""
        if '\n' in test:
            path = os.path.join(self.work, 'request-%d.test' % time.monotonic_ns())
            with open(path, 'w') as f:
                f.write(test)
            test = path
        args = ['ipptool', '-T', '30', '-t']
        if verbose:
            args.append('-v')
        if document:
            args += ['-f', document]
        for key, value in (defines or {}).items():
            args += ['-d', '%s=%s' % (key, value)]
        args += [self.uri(printer), test]
        run = subprocess.run(args, capture_output=True, text=True, timeout=300, cwd=self.work)
        if check and run.returncode != 0:
            raise AssertionError('ipptool %s failed:\n%s%s' % (test, run.stdout, run.stderr))
        return run.stdout

    def attributes(self, printer, names):
        """Printer attributes as a dict of name -> list of values (text as ipptool shows it)."""
        test = GET_ATTRIBUTES % ','.join(names)
        out = self.ipptool(printer, test, verbose=True)
        found = {}
        for line in out.splitlines():
            m = re.match(r'\s+([a-z0-9-]+) \([^)]*\) = (.*)$', line)
            if m and m.group(1) in names:
                found[m.group(1)] = m.group(2).split(',')
        return found

    def job_state(self, printer, job_id, timeout=120):
        """Waits for the job to end; returns (state, state-message)."""
        deadline = time.time() + timeout
        while True:
            out = self.ipptool(printer, JOB_ATTRIBUTES, defines={'job_id': job_id},
                               verbose=True)
            state = re.search(r'job-state \(enum\) = (\S+)', out)
            message = re.search(r'job-state-message \(textWithoutLanguage\) = (.*)', out)
            state = state.group(1) if state else ''
            if state in ('completed', 'aborted', 'canceled') or time.time() > deadline:
                return state, message.group(1) if message else ''
            time.sleep(0.3)

    def print_job(self, printer, document, fmt, attributes=(), job_name='job'):
        """Sends a Print-Job; `attributes` are ipptool ATTR lines for the job group. Returns the
        job's id."""
        test = PRINT_JOB % {'format': fmt, 'name': job_name,
                            'attributes': '\n'.join('\t' + a for a in attributes)}
        out = self.ipptool(printer, test, document=document, verbose=True)
        return int(re.search(r'job-id \(integer\) = (\d+)', out).group(1))

    # The web interface, as a browser uses it: a session cookie and the form's session field.
    def web(self):
        jar = http.cookiejar.CookieJar()
        return urllib.request.build_opener(urllib.request.HTTPCookieProcessor(jar))

    def accessories_url(self, printer):
        """The accessories page of a printer, as its page links it."""
        page = self.web().open('http://127.0.0.1:%d/%s/' % (self.port, printer),
                               timeout=30).read().decode()
        link = re.search(r'href="(/accessories\?\d+)"', page)
        if not link:
            raise AssertionError('the printer\'s page links no accessories page')
        return 'http://127.0.0.1:%d%s' % (self.port, link.group(1))

    def set_accessories(self, printer, installed):
        """Posts the accessories page with exactly the accessories `installed` (PPD keywords)."""
        opener = self.web()
        url = self.accessories_url(printer)
        page = opener.open(url, timeout=30).read().decode()
        session = re.search(r'name="session" value="([^"]*)"', page)
        form = {'session': session.group(1) if session else ''}
        for keyword in installed:
            form['accessory-' + keyword] = 'on'
        data = urllib.parse.urlencode(form).encode()
        answer = opener.open(url, data=data, timeout=30).read().decode()
        if 'Accessories saved.' not in answer:
            raise AssertionError('the accessories page did not save:\n' + answer[-2000:])
        return answer


GET_ATTRIBUTES = """{
\tOPERATION Get-Printer-Attributes
\tGROUP operation-attributes-tag
\tATTR charset attributes-charset utf-8
\tATTR naturalLanguage attributes-natural-language en
\tATTR uri printer-uri $uri
\tATTR keyword requested-attributes %s
\tSTATUS successful-ok
}
"""

JOB_ATTRIBUTES = """{
\tOPERATION Get-Job-Attributes
\tGROUP operation-attributes-tag
\tATTR charset attributes-charset utf-8
\tATTR naturalLanguage attributes-natural-language en
\tATTR uri printer-uri $uri
\tATTR integer job-id $job_id
\tATTR keyword requested-attributes job-state,job-state-message,job-state-reasons
\tSTATUS successful-ok
}
"""

PRINT_JOB = """{
\tOPERATION Print-Job
\tGROUP operation-attributes-tag
\tATTR charset attributes-charset utf-8
\tATTR naturalLanguage attributes-natural-language en
\tATTR uri printer-uri $uri
\tATTR name requesting-user-name tester
\tATTR name job-name %(name)s
\tATTR mimeMediaType document-format %(format)s
\tGROUP job-attributes-tag
%(attributes)s
\tFILE $filename
\tSTATUS successful-ok
}
"""

CANCEL_JOB = """{
\tOPERATION Cancel-Job
\tGROUP operation-attributes-tag
\tATTR charset attributes-charset utf-8
\tATTR naturalLanguage attributes-natural-language en
\tATTR uri printer-uri $uri
\tATTR integer job-id $job_id
\tATTR name requesting-user-name tester
\tSTATUS successful-ok
}
"""


def gs_document(source_ps, out, device, extra=()):
    """A document made by Ghostscript from PostScript (a picture, a raster)."""
    subprocess.run(['gs', '-q', '-dSAFER', '-dNOPAUSE', '-dBATCH', '-sDEVICE=' + device]
                   + list(extra) + ['-sOutputFile=' + out, source_ps], check=True,
                   capture_output=True, timeout=120)
    return out


def pdf_pages(path, pages, text='page'):
    """A small PDF of `pages` pages of text, written by hand."""
    objects = ['<< /Type /Catalog /Pages 2 0 R >>', None,
               '<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>']
    kids = []
    for n in range(pages):
        content = 'BT /F1 36 Tf 72 700 Td (%s %d) Tj ET' % (text, n + 1)
        objects.append('<< /Length %d >>\nstream\n%s\nendstream' % (len(content), content))
        objects.append('<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] '
                       '/Resources << /Font << /F1 3 0 R >> >> /Contents %d 0 R >>'
                       % (len(objects)))
        kids.append('%d 0 R' % len(objects))
    objects[1] = '<< /Type /Pages /Kids [%s] /Count %d >>' % (' '.join(kids), pages)
    data = b'%PDF-1.4\n'
    offsets = []
    for number, body in enumerate(objects, 1):
        offsets.append(len(data))
        data += ('%d 0 obj\n%s\nendobj\n' % (number, body)).encode()
    xref = len(data)
    data += ('xref\n0 %d\n0000000000 65535 f \n' % (len(objects) + 1)).encode()
    for offset in offsets:
        data += ('%010d 00000 n \n' % offset).encode()
    data += ('trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n'
             % (len(objects) + 1, xref)).encode()
    with open(path, 'wb') as f:
        f.write(data)
    return path

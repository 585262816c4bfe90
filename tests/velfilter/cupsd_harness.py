"""A private cupsd for tests: the print system as a user meets it, started and ended by the test.

    from cupsd_harness import Cupsd, skip_without_cupsd

    skip_without_cupsd()                        # exits 77 (ctest's skip) without cupsd, lp, ...
    with Cupsd(work, filters={'velfilter': path_to_velfilter}) as cups:
        out = cups.add_printer('vel', ppd_path)        # a file: device; returns its output file
        job = cups.lp('vel', document, options=['number-up=2'], copies=2, title='report')
        state = cups.wait(job)                  # 'completed', 'aborted', 'canceled', 'stopped'
        cups.attributes(job)                    # the job's IPP attributes (a dict)
        cups.printer_attributes('vel')          # what the queue advertises (a dict)
        cups.job_lines(job)                     # the filters' lines of the job from the error log
        cups.page_log()                         # the page log's lines
        cups.cancel(job)

    # The daemon in a mount namespace of its own: an installed root's PPDs where the print
    # system lists them, a small file system for its file: devices.
    skip_without_mounts()
    with Cupsd(work, binds={'/usr/share/ppd': prefix + '/share/ppd'},
               small_folders={'small': 300}) as cups:
        cups.small_folder('small')              # a 300 KB file system, writable by every user

`install_root(build, prefix)` installs the build as a package would (`cmake --install`), under
umask 077 as on a strict server.

Everything lives in a folder of its own under `work` (configuration, spool, logs, a ServerBin
that links Debian's filters and backends and adds the test's filters), which is removed when the
daemon ends. cupsd listens on 127.0.0.1 on a free port; `lp`, `lpstat`, `lpadmin` and `cancel`
reach it through CUPS_SERVER (the `env` attribute), never the machine's own print system. The
daemon is ended on every exit of the test: the context's end, an exception, SIGTERM/SIGINT to the
test, and (through the parent-death signal) the test's own death.

cupsd runs as root here and runs filters as the user `lp`: the filters it runs must be owned by
root and writable by no one else (it refuses them otherwise), and every folder a filter reads
(the build tree, the PPD, the work folder) must be open to others for reading.
"""
import atexit
import ctypes
import http.client
import os
import shlex
import shutil
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import time

SKIP = 77
_PROGRAMS = ('cupsd', 'lp', 'lpstat', 'lpadmin', 'cancel')


def tool(name):
    return shutil.which(name) or next((p for p in ('/usr/sbin/' + name, '/usr/bin/' + name)
                                       if os.path.exists(p)), None)


def skip_without_cupsd():
    """Exits with ctest's skip code, saying why, when cupsd or its clients are missing or the test
    cannot run it (it needs root to run filters as another user)."""
    missing = [name for name in _PROGRAMS if tool(name) is None]
    if missing:
        print('SKIPPED: %s not installed (scripts/setup installs cups and cups-client)'
              % ', '.join(missing))
        sys.exit(SKIP)
    if os.geteuid() != 0:
        print('SKIPPED: a private cupsd needs root here (it runs its filters as the user lp)')
        sys.exit(SKIP)


def skip_without_mounts():
    """Exits with ctest's skip code, saying why, when the test cannot give the daemon a mount
    namespace of its own (unshare(1) missing, or no right to mount)."""
    run = subprocess.run(['unshare', '-m', '--propagation', 'private', 'mount', '-t', 'tmpfs',
                          'none', '/mnt'], capture_output=True, text=True)
    if run.returncode != 0:
        print('SKIPPED: no private mount namespace for cupsd (%s)' % run.stderr.strip())
        sys.exit(SKIP)


def install_root(build, prefix, destdir=None, umask=0o077):
    """`cmake --install build --prefix prefix` (under DESTDIR when given) with the umask of a
    strict server: the install's own modes must hold. Its CompletedProcess (text)."""
    env = dict(os.environ)
    if destdir:
        env['DESTDIR'] = destdir
    return subprocess.run(['cmake', '--install', build, '--prefix', prefix], env=env,
                          capture_output=True, text=True, preexec_fn=lambda: os.umask(umask))


def _free_port():
    with socket.socket() as s:
        s.bind(('127.0.0.1', 0))
        return s.getsockname()[1]


def _die_with_parent():
    # PR_SET_PDEATHSIG: the daemon ends when the test does, however the test ends.
    try:
        ctypes.CDLL(None, use_errno=True).prctl(1, signal.SIGTERM)
    except (OSError, AttributeError):
        pass


_JOB_STATES = {3: 'pending', 4: 'held', 5: 'processing', 6: 'stopped', 7: 'canceled',
               8: 'aborted', 9: 'completed'}


def _ipp_request(operation, request_id, attributes):
    """An IPP/2.0 request: operation attributes given as (tag, name, value) triples."""
    body = struct.pack('>BBHI', 2, 0, operation, request_id) + b'\x01'
    for tag, name, value in attributes:
        data = struct.pack('>i', value) if isinstance(value, int) else value.encode()
        body += struct.pack('>BH', tag, len(name)) + name.encode()
        body += struct.pack('>H', len(data)) + data
    return body + b'\x03'


def _ipp_attributes(response):
    """The attributes of an IPP response as name -> value (a list where there are several)."""
    out, at, name = {}, 8, None
    while at < len(response):
        tag = response[at]
        at += 1
        if tag <= 0x0f:
            if tag == 0x03:
                break
            continue
        length = struct.unpack('>H', response[at:at + 2])[0]
        at += 2
        key = response[at:at + length].decode()
        at += length
        length = struct.unpack('>H', response[at:at + 2])[0]
        at += 2
        raw = response[at:at + length]
        at += length
        value = (struct.unpack('>i', raw)[0] if tag in (0x21, 0x23) and length == 4
                 else raw.decode('utf-8', 'replace'))
        if key:
            name = key
            out[name] = value
        elif name is not None:
            out[name] = (out[name] if isinstance(out[name], list) else [out[name]]) + [value]
    return out


class Cupsd:
    """A private cupsd: see the module's note."""

    _running = []

    def __init__(self, work, filters=None, log_level='debug', binds=None, small_folders=None):
        self.filters = dict(filters or {})
        # Seen by the daemon only (its own mount namespace): folders bound over system folders,
        # and small file systems (name: size in KB) in its folder.
        self.binds = dict(binds or {})
        self.small_folders = dict(small_folders or {})
        self.log_level = log_level
        os.makedirs(work, exist_ok=True)
        self.root = tempfile.mkdtemp(prefix='cupsd-', dir=os.path.abspath(work))
        os.chmod(self.root, 0o755)
        self.port = None
        self.process = None
        self.env = None
        self.outputs = {}

    # --- the daemon ----------------------------------------------------------------------------

    def _path(self, *parts):
        return os.path.join(self.root, *parts)

    def _write_configuration(self):
        for folder in ('etc', 'etc/ppd', 'spool', 'spool/tmp', 'cache', 'state', 'log', 'out',
                       'serverbin'):
            os.makedirs(self._path(folder), exist_ok=True)
        # The ServerBin: Debian's programs by link, the test's filters beside them. A link is
        # checked as the file it names (root's, not writable by others).
        for kind in os.listdir('/usr/lib/cups'):
            source = os.path.join('/usr/lib/cups', kind)
            if not os.path.isdir(source):
                continue
            os.makedirs(self._path('serverbin', kind), exist_ok=True)
            for name in os.listdir(source):
                os.symlink(os.path.join(source, name), self._path('serverbin', kind, name))
        for name, program in self.filters.items():
            target = self._path('serverbin', 'filter', name)
            if os.path.lexists(target):
                os.remove(target)
            os.symlink(os.path.abspath(program), target)
        # The output files of file: devices are written by cupsd for the filters' user.
        os.chmod(self._path('out'), 0o777)
        with open(self._path('etc', 'cups-files.conf'), 'w') as out:
            out.write('\n'.join([
                'ServerRoot ' + self._path('etc'),
                'ServerBin ' + self._path('serverbin'),
                'DataDir /usr/share/cups',
                'DocumentRoot /usr/share/cups/doc-root',
                'RequestRoot ' + self._path('spool'),
                'TempDir ' + self._path('spool', 'tmp'),
                'CacheDir ' + self._path('cache'),
                'StateDir ' + self._path('state'),
                'AccessLog ' + self._path('log', 'access_log'),
                'ErrorLog ' + self._path('log', 'error_log'),
                'PageLog ' + self._path('log', 'page_log'),
                'FileDevice Yes',
                'User lp', 'Group lp', 'SystemGroup root',
                '']))
        with open(self._path('etc', 'cupsd.conf'), 'w') as out:
            out.write('\n'.join([
                'Listen 127.0.0.1:%d' % self.port,
                'LogLevel ' + self.log_level,
                'MaxLogSize 0',
                # printer user job-id time pages copies job-name
                'PageLogFormat %p %u %j %T %P %C %{job-name}',
                'Browsing No', 'WebInterface No', 'DefaultAuthType None',
                'PreserveJobHistory Yes', 'PreserveJobFiles No', 'MaxJobs 0',
                'JobKillDelay 5',
                '<Location />', '  Order allow,deny', '  Allow all', '</Location>',
                '<Policy default>',
                '  <Limit All>', '    Order deny,allow', '  </Limit>',
                '</Policy>', '']))

    def start(self):
        self.port = _free_port()
        self._write_configuration()
        self.env = dict(os.environ, CUPS_SERVER='127.0.0.1:%d' % self.port,
                        CUPS_USER='root')
        self.env.pop('PRINTER', None)
        self.env.pop('LPDEST', None)
        command = [tool('cupsd'), '-f', '-c', self._path('etc', 'cupsd.conf'),
                   '-s', self._path('etc', 'cups-files.conf')]
        if self.binds or self.small_folders:
            mounts = []
            for target, source in self.binds.items():
                mounts.append('mount --bind %s %s' % (shlex.quote(source), shlex.quote(target)))
            for name, size in self.small_folders.items():
                os.makedirs(self.small_folder(name), exist_ok=True)
                mounts.append('mount -t tmpfs -o size=%dk,mode=0777 none %s'
                              % (size, shlex.quote(self.small_folder(name))))
            command = ['unshare', '-m', '--propagation', 'private', 'sh', '-c',
                       ' && '.join(mounts) + ' && exec "$0" "$@"'] + command
        self.process = subprocess.Popen(
            command,
            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
            stderr=open(self._path('log', 'cupsd.stderr'), 'w'), preexec_fn=_die_with_parent)
        Cupsd._running.append(self)
        deadline = time.time() + 20
        while time.time() < deadline:
            if self.process.poll() is not None:
                raise RuntimeError('cupsd ended at its start: ' + self._tail())
            try:
                with socket.create_connection(('127.0.0.1', self.port), timeout=0.5):
                    return self
            except OSError:
                time.sleep(0.1)
        raise RuntimeError('cupsd does not listen on port %d: %s' % (self.port, self._tail()))

    def _tail(self):
        text = ''
        for name in ('cupsd.stderr', 'error_log'):
            try:
                text += open(self._path('log', name), errors='replace').read()[-3000:]
            except OSError:
                pass
        return text

    def small_folder(self, name):
        """The folder of the small file system `name` (as the daemon sees it)."""
        return self._path('small', name)

    def stop(self):
        """Ends the daemon (and the jobs it runs) and removes its folder."""
        if self.process is not None and self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self.process = None
        if self in Cupsd._running:
            Cupsd._running.remove(self)
        shutil.rmtree(self.root, ignore_errors=True)

    def __enter__(self):
        return self.start()

    def __exit__(self, *_):
        self.stop()

    # --- the clients ---------------------------------------------------------------------------

    def run(self, *args, check=True):
        """Runs a client program against this daemon: its CompletedProcess (text)."""
        run = subprocess.run([tool(args[0])] + list(args[1:]), env=self.env, capture_output=True,
                             text=True, timeout=60)
        if check and run.returncode != 0:
            raise RuntimeError('%s: %s%s' % (' '.join(args), run.stdout, run.stderr))
        return run

    def add_printer(self, name, ppd, output=None, options=()):
        """Adds an enabled printer of the PPD whose device is a file; returns the file's path."""
        output = output or self._path('out', name + '.prn')
        args = ['lpadmin', '-p', name, '-E', '-v', 'file:' + output, '-P', ppd]
        for option in options:
            args += ['-o', option]
        self.run(*args)
        self.outputs[name] = output
        return output

    def lp(self, printer, document, options=(), copies=1, title=None, user=None):
        """Sends a job (as `user`, else the test's user); returns its id."""
        args = ['lp', '-d', printer, '-n', str(copies)]
        if title is not None:
            args += ['-t', title]
        if user is not None:
            args += ['-U', user]
        for option in options:
            args += ['-o', option]
        run = self.run(*(args + ['--', document]))
        # "request id is PRINTER-ID (1 file(s))"
        return int(run.stdout.split('request id is ')[1].split()[0].rsplit('-', 1)[1])

    def cancel(self, job):
        self.run('cancel', str(job))

    def attributes(self, job):
        """The job's IPP attributes (job-state as a word, job-state-reasons, ...)."""
        request = _ipp_request(0x0009, 1, [
            (0x47, 'attributes-charset', 'utf-8'), (0x48, 'attributes-natural-language', 'en'),
            (0x45, 'printer-uri', 'ipp://127.0.0.1:%d/' % self.port),
            (0x21, 'job-id', job), (0x42, 'requesting-user-name', 'root')])
        connection = http.client.HTTPConnection('127.0.0.1', self.port, timeout=10)
        try:
            connection.request('POST', '/jobs/', body=request,
                               headers={'Content-Type': 'application/ipp'})
            response = connection.getresponse().read()
        finally:
            connection.close()
        attributes = _ipp_attributes(response)
        if 'job-state' in attributes:
            attributes['job-state'] = _JOB_STATES.get(attributes['job-state'],
                                                      str(attributes['job-state']))
        return attributes

    def printer_attributes(self, printer):
        """The printer's IPP attributes as the queue advertises them (a list where there are
        several values)."""
        request = _ipp_request(0x000B, 1, [
            (0x47, 'attributes-charset', 'utf-8'), (0x48, 'attributes-natural-language', 'en'),
            (0x45, 'printer-uri', 'ipp://127.0.0.1:%d/printers/%s' % (self.port, printer)),
            (0x42, 'requesting-user-name', 'root')])
        connection = http.client.HTTPConnection('127.0.0.1', self.port, timeout=10)
        try:
            connection.request('POST', '/printers/' + printer, body=request,
                               headers={'Content-Type': 'application/ipp'})
            response = connection.getresponse().read()
        finally:
            connection.close()
        return _ipp_attributes(response)

    def state(self, job):
        return self.attributes(job).get('job-state')

    def wait(self, job, timeout=120, until=('completed', 'aborted', 'canceled', 'stopped')):
        """Waits for the job to reach one of the states `until`; returns its state."""
        deadline = time.time() + timeout
        state = None
        while time.time() < deadline:
            state = self.state(job)
            if state in until:
                return state
            time.sleep(0.1)
        return state

    def job_lines(self, job):
        """The error log's lines of the job (the filters' ERROR:, WARNING:, PAGE: lines among them),
        without the log's date and job prefix."""
        mark = '[Job %d] ' % job
        try:
            lines = open(self._path('log', 'error_log'), errors='replace').read().splitlines()
        except OSError:
            return []
        # The log keeps a filter's ERROR: and WARNING: lines as its own levels (E, W).
        levels = {'E': 'ERROR: ', 'W': 'WARNING: '}
        return [levels.get(line[:1], '') + line.split(mark, 1)[1] for line in lines if mark in line]

    def page_log(self):
        try:
            return open(self._path('log', 'page_log'), errors='replace').read().splitlines()
        except OSError:
            return []

    def page_log_total(self, job):
        """The impressions the page log holds for the job (its lines: printer user job time pages
        copies name; a job's total in one line "total N")."""
        total = 0
        for line in self.page_log():
            words = line.split()
            if len(words) > 5 and words[2] == str(job):
                # "total N" once a job, or a page's number and its copies
                total += int(line.split('] ', 1)[1].split()[1])
        return total

    def temp_files(self):
        """What the jobs' filters left in the daemon's temporary folder (their TMPDIR); the
        daemon's own files of requests in progress (13 hex digits) are not counted."""
        return sorted(name for name in os.listdir(self._path('spool', 'tmp'))
                      if not (len(name) == 13 and all(c in '0123456789abcdef' for c in name)))

    def wait_for_no_descendants(self, timeout=3):
        """Waits until nothing runs under the daemon; what still runs at the end."""
        deadline = time.time() + timeout
        while self.descendants() and time.time() < deadline:
            time.sleep(0.05)
        return self.descendants()

    def descendants(self):
        """The process ids under the daemon (its filters and their children)."""
        if self.process is None:
            return []
        parents = {}
        for entry in os.listdir('/proc'):
            if not entry.isdigit():
                continue
            try:
                with open('/proc/%s/stat' % entry) as stat:
                    fields = stat.read().rsplit(')', 1)[1].split()
                parents[int(entry)] = int(fields[1])
            except (OSError, IndexError, ValueError):
                continue
        found, frontier = [], [self.process.pid]
        while frontier:
            parent = frontier.pop()
            children = [pid for pid, ppid in parents.items() if ppid == parent]
            found += children
            frontier += children
        return found


def _stop_all(*_):
    for cups in list(Cupsd._running):
        cups.stop()


atexit.register(_stop_all)


def _on_signal(number, _frame):
    _stop_all()
    sys.exit(128 + number)


for _number in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
    signal.signal(_number, _on_signal)

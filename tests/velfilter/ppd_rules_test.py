#!/usr/bin/env python3
"""The PPDs' constraints against the driver's sheets at print time.

    ppd_rules_test.py VELPDF PPD_DIR WORKDIR

For every choice the PPD takes away while an accessory is not installed: velpdf (whose options
the driver's own sheets judge) refuses it with no accessory installed, and prints it with each
accessory that the PPD says offers it installed alone. The choices the PPD never takes away print
with no accessory at all. So what a print
system's user may choose is what the driver prints: e.g. Tray 3 with the input tower installed.
"""
import concurrent.futures
import os
import re
import subprocess
import sys

FAILURES = []

# An installable option of the PPD as velpdf's --installed names it.
ACCESSORIES = {'OptionDuplex': 'duplex', 'OptionTray3': 'tray3', 'OptionInputTower': 'tray9',
               'OptionEnvelopeFeeder': 'envelope-feeder', 'OptionStapler': 'stapler',
               'OptionDisk': 'disk'}


def velpdf_option(option, choice):
    """A PPD choice as velpdf's option."""
    if option == 'InputSlot':
        # The envelope feeder takes envelopes only (the sheets' rule of trays and papers).
        return 'InputSlot=' + choice + (' media=Env10' if choice == 'EnvelopeFeeder' else '')
    if option == 'Duplex':
        return 'sides=' + {'DuplexNoTumble': 'two-sided-long-edge',
                           'DuplexTumble': 'two-sided-short-edge'}[choice]
    if option == 'Booklet':
        return 'booklet=' + choice.lower()
    if option == 'Staple':
        return 'staple=true'
    if option == 'OutputBin':
        return 'OutputBin=' + choice
    if option == 'JobRetention':
        # A private job is kept under its PIN, which it must have.
        return ('job-retention=' + re.sub(r'(?<!^)([A-Z])', r'-\1', choice).lower() +
                (' job-retention-pin=1234' if choice == 'Private' else ''))
    raise ValueError(option)


def read_ppd(path):
    """The installable options, the choices of the constrainable options, and each constrained
    choice with the accessories of which it needs any (a list per constraint)."""
    lines = open(path, encoding='latin-1').read().splitlines()
    installables = [l.split()[1][1:].split('/')[0] for l in lines
                    if l.startswith('*OpenUI *Option') and l.endswith('Boolean')]
    choices = {}
    for line in lines:
        m = re.match(r'\*(InputSlot|Duplex|Booklet|Staple|OutputBin|JobRetention) (\w+)/', line)
        if m and m.group(2) not in ('None', 'Off', 'False'):
            choices.setdefault((m.group(1), m.group(2)), [])
    for line in lines:
        if line.startswith('*UIConstraints: *Option'):
            accessory, _, option, choice = line.split()[1:5]
            choices[(option[1:], choice)].append([accessory[1:]])
        elif line.startswith('*cupsUIConstraints '):
            terms = line.split('"')[1].split()
            pairs = list(zip(terms[::2], terms[1::2]))
            choices[(pairs[-1][0][1:], pairs[-1][1])].append([a[1:] for a, _ in pairs[:-1]])
    return installables, choices


def main():
    velpdf, ppds, work = sys.argv[1:4]
    os.makedirs(work, exist_ok=True)
    document = os.path.join(work, 'one.pdf')
    subprocess.run(['gs', '-q', '-dSAFER', '-dNOPAUSE', '-dBATCH', '-sDEVICE=pdfwrite', '-o',
                    document, '-c', '<</PageSize [612 792]>> setpagedevice showpage'], check=True)
    # Both PPDs come from one printer configuration: their constraints are one set, tried on the
    # PCL XL model.
    rules = [read_ppd(os.path.join(ppds, model + '.ppd')) for model in ('pclxl', 'postscript')]
    if rules[0] != rules[1]:
        FAILURES.append('the two PPDs constrain differently')
    installables, choices = rules[0]
    unknown = [i for i in installables if i not in ACCESSORIES]
    if unknown:
        FAILURES.append('installable options velpdf does not name: %s' % unknown)
    # Each choice with nothing installed, and with each accessory that offers it alone; a choice
    # that needs two accessories together, with both.
    jobs = []
    for (option, choice), needs in sorted(choices.items()):
        jobs.append((option, choice, (), not needs))
        if all(len(alternatives) == 1 for alternatives in needs) and len(needs) > 1:
            jobs.append((option, choice, tuple(a[0] for a in needs), True))
        elif len(needs) == 1:
            jobs += [(option, choice, (a,), True) for a in needs[0]]

    def run(job):
        option, choice, installed, expected = job
        args = [velpdf, '--data', '@pclxl', '-q', '-o', os.devnull]
        if installed:
            args += ['--installed', ','.join(ACCESSORIES[i] for i in installed)]
        run = subprocess.run(args + velpdf_option(option, choice).split() + [document],
                             capture_output=True, text=True)
        return job, run.returncode, run.stderr.strip()
    with concurrent.futures.ThreadPoolExecutor(4) as pool:
        for (option, choice, installed, expected), status, errors in pool.map(run, jobs):
            if (status == 0) != expected:
                FAILURES.append('%s %s with %s installed: the PPD %s it, velpdf %s (%s)'
                                % (option, choice, ', '.join(installed) or 'nothing',
                                   'allows' if expected else 'forbids',
                                   'refuses' if status else 'prints', errors))
    print('%d jobs, %d constrained choices' % (len(jobs), sum(1 for n in choices.values() if n)))
    for failure in FAILURES:
        print('FAIL: ' + failure)
    return 1 if FAILURES else 0


if __name__ == '__main__':
    sys.exit(main())

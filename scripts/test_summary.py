#!/usr/bin/python3
"""Summarises the JUnit results that catkin's run_tests wrote.

Prints each failed test case with its message, then "N passed, N failed".
Exits 1 on any failure or error, and when no test ran at all.
"""
import os
import sys
import xml.etree.ElementTree as ET


def cases(path):
    try:
        root = ET.parse(path).getroot()
    except ET.ParseError as err:
        yield os.path.basename(path), 'unreadable result file: %s' % err
        return
    for case in root.iter('testcase'):
        if case.find('skipped') is not None:
            continue
        name = '%s.%s' % (case.get('classname', ''), case.get('name', ''))
        problem = case.find('failure')
        if problem is None:
            problem = case.find('error')
        if problem is None:
            yield name, None
        else:
            text = (problem.get('message') or problem.text or '').strip()
            yield name, ' | '.join(text.splitlines()[:4])[:400] if text else 'failed'


def main(results_dir):
    passed, failed = 0, []
    for top, _, files in sorted(os.walk(results_dir)):
        for f in sorted(files):
            if not f.endswith('.xml'):
                continue
            pkg = os.path.relpath(top, results_dir)
            for name, problem in cases(os.path.join(top, f)):
                if problem is None:
                    passed += 1
                else:
                    failed.append('%s: %s: %s' % (pkg, name, problem))
    if failed:
        print('Failures:')
        for line in failed:
            print('  ' + line)
    print('%d passed, %d failed' % (passed, len(failed)))
    if passed + len(failed) == 0:
        print('no test ran')
        return 1
    return 1 if failed else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1]))

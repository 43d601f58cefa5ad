#!/usr/bin/python3
# A stand-in for the browser a program starts: it notes how it was started
# and what it found, posts the start page's token as a browser would, and
# stays on until it is killed.
#
# The file it writes (QUORVEX_STAND_IN_REPORT, put in place whole), one
# "name=value" a line: each argument, each descriptor it was started with
# ("NUMBER TARGET"), the start page and its mode and its folder's (octal),
# the token, the answer to its post (status, cookie, origin), and whether the
# start page was still there once the post had been answered.
import http.client
import os
import re
import sys
import time
import urllib.parse


def descriptors():
    """What each descriptor this process holds leads to."""
    held = []
    for fd in sorted(os.listdir('/proc/self/fd'), key=int):
        try:
            held.append(fd + ' ' + os.readlink('/proc/self/fd/' + fd))
        except OSError:
            pass  # the listing's own, closed by now
    return held


def main():
    inherited = descriptors()
    report_path = os.environ['QUORVEX_STAND_IN_REPORT']
    arguments = sys.argv[1:]
    report = {}
    app = next((a[len('--app='):] for a in arguments if a.startswith('--app=')), arguments[-1])
    page = urllib.parse.unquote(urllib.parse.urlparse(app).path)
    report['page'] = page
    report['page_mode'] = '%o' % (os.stat(page).st_mode & 0o7777)
    report['folder_mode'] = '%o' % (os.stat(os.path.dirname(page)).st_mode & 0o7777)
    with open(page, encoding='utf-8') as f:
        html = f.read()
    action = urllib.parse.urlparse(re.search(r'action="([^"]+)"', html).group(1))
    token = re.search(r'name="token" value="([^"]+)"', html).group(1)
    report['token'] = token
    connection = http.client.HTTPConnection(action.hostname, action.port, timeout=20)
    connection.request('POST', action.path, body='token=' + token, headers={
        'Host': action.netloc,
        'Origin': 'null',
        'Content-Type': 'application/x-www-form-urlencoded',
    })
    answer = connection.getresponse()
    answer.read()
    report['status'] = answer.status
    report['cookie'] = (answer.getheader('Set-Cookie') or '').split(';')[0]
    report['origin'] = 'http://' + action.netloc
    report['page_left'] = 'yes' if os.path.exists(page) else 'no'
    report['pid'] = os.getpid()
    with open(report_path + '.part', 'w', encoding='utf-8') as f:
        for argument in arguments:
            f.write('argument=' + argument + '\n')
        for descriptor in inherited:
            f.write('descriptor=' + descriptor + '\n')
        for name, value in report.items():
            f.write(name + '=' + str(value) + '\n')
    os.rename(report_path + '.part', report_path)
    time.sleep(120)


main()

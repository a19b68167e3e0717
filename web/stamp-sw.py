#!/usr/bin/env python3
"""Writes SITE/sw.js from web/shell/sw.js: the build's name (from the digests of its files) and
each file with its digest, which the offline copy checks as it downloads.
   web/stamp-sw.py SITE_DIR"""
import base64
import hashlib
import json
import os
import sys

site = sys.argv[1]
template = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'shell', 'sw.js')
files = []
for name in sorted(os.listdir(site)):
    path = os.path.join(site, name)
    if name == 'sw.js' or not os.path.isfile(path):
        continue
    with open(path, 'rb') as f:
        digest = hashlib.sha256(f.read()).digest()
    files.append([name, 'sha256-' + base64.b64encode(digest).decode()])
build = hashlib.sha256(json.dumps(files).encode()).hexdigest()[:16]
with open(template, encoding='utf-8') as f:
    text = f.read()
text = text.replace('@BUILD@', build).replace('@FILES@', json.dumps(files))
with open(os.path.join(site, 'sw.js'), 'w', encoding='utf-8') as f:
    f.write(text)
print(build)

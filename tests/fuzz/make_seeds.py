#!/usr/bin/env python3
"""Makes the seed inputs of every fuzz target, one folder per target, at
build time: packages kvpack builds from the demo and end-to-end projects and
cuts of them, the compiled resources of the programs and tests (whole, and
one resource at a time), the committed log seeds with variants, and what
fuzz_seed_maker writes (shell links, hive files, archives).

usage: make_seeds.py SOURCE_DIR OUT KVPACK WINDRES SEED_MAKER
"""
import os
import shutil
import struct
import subprocess
import sys

# Resources larger than this are left out of the seeds: the side picture
# alone would make every resource input a hundred times longer.
LARGEST_RESOURCE = 16 * 1024


def write(path, data):
    with open(path, 'wb') as f:
        f.write(data)


def cuts(data):
    """The package cut at a quarter, half, three quarters and one byte short."""
    n = len(data)
    return {'quarter': data[:n // 4], 'half': data[:n // 2], 'three-quarters': data[:3 * n // 4],
            'short': data[:n - 1]}


def packages(src, out, kvpack):
    made = {}
    uninstaller = os.path.join(src, 'tests/e2e/product/uninstaller.img')
    projects = ['examples/zorva/project.toml', 'tests/e2e/product/zorva-test.toml',
                'tests/e2e/product/password.toml', 'tests/e2e/product/settings.toml']
    for project in projects:
        name = os.path.basename(os.path.dirname(project)) + '-' + os.path.splitext(os.path.basename(project))[0]
        target = os.path.join(out, name + '.pkg')
        subprocess.run([kvpack, 'build', os.path.join(src, project), '--uninstaller', uninstaller,
                        '--jobs', '1', '-o', target], check=True, stdout=subprocess.DEVNULL)
        with open(target, 'rb') as f:
            made[name] = f.read()
        os.remove(target)
    # A setup program with the package appended; any file stands for the
    # program as long as it begins with the executable signature.
    stub = os.path.join(out, 'stub')
    write(stub, b'MZ' + b'\0' * 62)
    target = os.path.join(out, 'setup.exe')
    subprocess.run([kvpack, 'build', os.path.join(src, projects[0]), '--uninstaller', uninstaller,
                    '--jobs', '1', '--setup', stub, '-o', target], check=True, stdout=subprocess.DEVNULL)
    with open(target, 'rb') as f:
        made['setup'] = f.read()
    os.remove(target)
    os.remove(stub)
    return made


def resources(src, out, windres):
    """Every .res entry of the compiled scripts, as (script, index, bytes)."""
    scripts = ['resources/setup.rc', 'resources/unkv2.rc', 'tests/platform_ui/platform_ui.rc',
               'tests/classlib_ui/resources.rc', 'tests/wizard/progress_test.rc']
    made = []
    # A script may name a bitmap in its packed form (NAME.bmp.z), which the
    # build makes from NAME.bmp: made here the same way.
    packed = os.path.join(out, 'packed')
    os.makedirs(packed, exist_ok=True)
    for script in scripts:
        folder = os.path.dirname(os.path.join(src, script))
        for name in os.listdir(folder):
            if name.endswith('.bmp'):
                subprocess.run([sys.executable, os.path.join(src, 'cmake', 'kv-pack-bitmap'),
                                os.path.join(folder, name), os.path.join(packed, name + '.z')], check=True)
    for script in scripts:
        rc = os.path.join(src, script)
        res = os.path.join(out, 'compiled.res')
        subprocess.run([windres, '-I', os.path.dirname(rc), '-I', os.path.join(src, 'resources'),
                        '-I', packed, '-O', 'res', '-o', res, rc], check=True, cwd=os.path.dirname(rc))
        with open(res, 'rb') as f:
            data = f.read()
        os.remove(res)
        name = os.path.splitext(os.path.basename(script))[0]
        at = 0
        while at + 8 <= len(data):
            size, header = struct.unpack_from('<II', data, at)
            end = at + header + size
            made.append((name, data[at:end]))
            at = (end + 3) & ~3
    return made


def main():
    src, out, kvpack, windres, seed_maker = sys.argv[1:6]
    shutil.rmtree(out, ignore_errors=True)
    dirs = ['package_check', 'project_load', 'uninstall_log', 'archive', 'resources', 'link', 'hive']
    for d in dirs:
        os.makedirs(os.path.join(out, d))

    for name, data in packages(src, out, kvpack).items():
        for target in ('package_check', 'project_load'):
            write(os.path.join(out, target, name), data)
        for cut, part in cuts(data).items():
            write(os.path.join(out, 'package_check', name + '-' + cut), part)

    # A .res file begins with an empty entry; each seed keeps it in front.
    entries = resources(src, out, windres)
    by_script = {}
    for name, entry in entries:
        by_script.setdefault(name, []).append(entry)
    for name, script in by_script.items():
        head, rest = script[0], script[1:]
        pad = lambda e: e + b'\0' * (-len(e) % 4)
        small = [e for e in rest if len(e) <= LARGEST_RESOURCE]
        write(os.path.join(out, 'resources', name + '.res'), head + b''.join(pad(e) for e in small))
        for i, entry in enumerate(small):
            write(os.path.join(out, 'resources', '%s-%d.res' % (name, i)), head + entry)

    logs = os.path.join(src, 'tests/fuzz/seeds/uninstall_log')
    for name in os.listdir(logs):
        with open(os.path.join(logs, name), 'rb') as f:
            data = f.read()
        write(os.path.join(out, 'uninstall_log', name), data)
        write(os.path.join(out, 'uninstall_log', name + '-lf'), data.replace(b'\r\n', b'\n'))
        write(os.path.join(out, 'uninstall_log', name + '-unended'), data.rstrip(b'\r\n'))
        long_line = b'CopyFile C:\\' + b'x' * 600 + b'\r\n'
        write(os.path.join(out, 'uninstall_log', name + '-long'), long_line + data)

    subprocess.run([seed_maker, out], check=True)


if __name__ == '__main__':
    main()

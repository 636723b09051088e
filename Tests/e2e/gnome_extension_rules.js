// The GNOME Shell extension's own rules, run under node: which private windows it tells by
// their title (the same as the probe's catalogue), who gets a place among the subscribers, and
// which programs count as installed (over a folder tree of the test's own, as root).
// Usage: node gnome_extension_rules.js FOCUS_REPORTER_JS ACCESSIBLE_BROWSERS_HPP ACCESSIBLE_BROWSERS_CPP
'use strict';
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const vm = require('node:vm');

const [reporterFile, browsersHeader, browsersSource] = process.argv.slice(2);
process.umask(0o022); // the folders made below have the modes they are given, nothing more
const extension = vm.runInNewContext(`${fs.readFileSync(reporterFile, 'utf8')}
    ({PRIVATE_TITLE_MARKS, privateByTitle, placeFor, mountsAbove, FocusReporter,
      PLACES_PER_PROGRAM, PLACES_PER_KIND, STALE_MS})`, {TextDecoder}); // GJS has it too
// The extension's values, as plain values of this context (its own have other prototypes).
const plain = value => JSON.parse(JSON.stringify(value));
let failures = 0;
let passes = 0;

function check(name, body) {
    try {
        body();
        passes++;
    } catch (error) {
        failures++;
        console.log(`FAIL ${name}: ${error.message}`);
    }
}

check('the private-title marks are the catalogue\'s Gecko browsers and marker', () => {
    const marker = /geckoPrivateMarker = "([^"]+)"/.exec(fs.readFileSync(browsersHeader, 'utf8'));
    assert.ok(marker, 'no geckoPrivateMarker in the header');
    // Linux identifiers only: Windows executables have no programs ({}).
    const gecko = [...fs.readFileSync(browsersSource, 'utf8')
        .matchAll(/\{"([^"]+)", Engine::gecko, [a-zA-Z]+Programs\}/g)].map(m => m[1]);
    assert.ok(gecko.length > 0, 'no Gecko browsers in the catalogue');
    assert.deepEqual(plain(extension.PRIVATE_TITLE_MARKS).map(m => ({marker: m.marker, apps: m.apps.sort()})),
        [{marker: marker[1], apps: [...gecko].sort()}]);
});

check('a private window is told by its application and the end of its title', () => {
    for (const [app, title, isPrivate] of [
        ['firefox', 'Kontoauszug — Mozilla Firefox Private Browsing', true],
        ['Firefox-esr', 'Mozilla Firefox Private Browsing', true],
        ['io.gitlab.librewolf-community', 'Bank — LibreWolf Private Browsing', true],
        ['firefox', 'Private Browsing explained — Mozilla Firefox', false],
        ['firefox', 'Kontoauszug — Mozilla Firefox', false],
        ['org.example.Editor', 'Notes on Private Browsing', false],
        ['chromium', 'Bank - Chromium Private Browsing', false],
        ['FIREFOX', 'Bank — Mozilla Firefox Private Browsing', false],
    ])
        assert.equal(extension.privateByTitle(app, title), isPrivate, `${app}: ${title}`);
});

// Subscribers as placeFor sees them: name -> program and when their untaken report went out.
function held(...entries) {
    return new Map(entries.map(([name, pathName, installed, waitingSince = null]) =>
        [name, {program: {path: pathName, installed}, waitingSince}]));
}

function many(count, prefix, pathName, installed, waitingSince = null) {
    return Array.from({length: count}, (_, n) => [`${prefix}${n}`, pathName, installed,
        waitingSince]);
}

check('places: per program, per kind, and stale subscribers give theirs up', () => {
    const {PLACES_PER_PROGRAM: perProgram, PLACES_PER_KIND: perKind, STALE_MS: stale} = extension;
    assert.ok(perProgram < perKind, 'a program alone can fill its kind');
    const now = 100000;
    const copy = {path: '/home/u/copy/orvel-probe', installed: false};
    const installed = {path: '/usr/bin/orvel-probe', installed: true};
    const cases = [
        ['the first', held(), copy, {evict: null}],
        ['beside another program', held(...many(perProgram, 'c', copy.path, false)),
            {path: '/home/u/other/orvel-probe', installed: false}, {evict: null}],
        ['its program full', held(...many(perProgram, 'c', copy.path, false)), copy, null],
        ['its kind full', held(...many(perKind, 'c', '/home/u/x', false).map(
            (entry, n) => [entry[0], `/home/u/${n % (perKind / perProgram)}/orvel-probe`, false])),
        copy, null],
        ['copies fill no installed place', held(...many(perKind, 'c', '/home/u/a', false).map(
            (entry, n) => [entry[0], `/home/u/${n}/orvel-probe`, false])), installed, {evict: null}],
        ['a copy at the installed path is no installed program',
            held(...many(perProgram, 'c', installed.path, false)), installed, {evict: null}],
        ['installed programs fill theirs', held(...many(perKind, 'i', '', true).map(
            (entry, n) => [entry[0], `/usr/lib/p${n}/orvel-probe`, true])), installed, null],
        ['a report untaken but not for long',
            held(...many(perProgram, 'c', copy.path, false, now - stale + 1)), copy, null],
        ['the longest waiting of its program goes',
            held(['a', copy.path, false, now - stale], ['b', copy.path, false, now - 2 * stale],
                ['c', copy.path, false, null], ['d', copy.path, false, now - 3 * stale],
                ['e', '/home/u/other/orvel-probe', false, now - 9 * stale]),
            copy, {evict: 'd'}],
        ['the longest waiting of its kind goes',
            held(...many(perKind - 1, 'c', '', false).map(
                (entry, n) => [entry[0], `/home/u/${n}/orvel-probe`, false]),
            ['old', '/home/u/old/orvel-probe', false, now - stale],
            ['installed', installed.path, true, now - 9 * stale]),
            copy, {evict: 'old'}],
    ];
    for (const [name, subscribers, program, place] of cases)
        assert.deepEqual(plain(extension.placeFor(subscribers, program, now)), place, name);
});

// The mounts of the tests below, as /proc/self/mountinfo says them.
const MOUNTINFO = [
    '22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw',
    '23 22 0:21 / /home rw,nosuid,nodev shared:2 - ext4 /dev/sda2 rw',
    '24 22 7:0 / /media/u/Disk\\040Image rw,nosuid,nodev shared:3 - ext4 /dev/loop0 rw',
    '25 22 0:22 / /opt rw,relatime shared:4 - ext4 /dev/sda3 rw',
    '26 25 0:23 / /opt/later rw,nosuid shared:5 - fuse.x x rw',
    '27 25 0:24 / /opt/later rw,relatime shared:6 - ext4 /dev/sda4 rw',
    '28 23 0:25 / /home/u rw,nosuid,nodev,relatime shared:7 - fuse.sshfs sshfs rw,user_id=4242',
    '',
].join('\n');

check('the mounts on the way to a path, the one that holds it last', () => {
    for (const [file, points, options] of [
        ['/usr/bin/orvel-probe', ['/'], 'rw,relatime'],
        ['/home/v/orvel-probe', ['/', '/home'], 'rw,nosuid,nodev'],
        ['/home/u/bin/orvel-probe', ['/', '/home', '/home/u'], 'rw,nosuid,nodev,relatime'],
        ['/homely/orvel-probe', ['/'], 'rw,relatime'],
        ['/media/u/Disk Image/orvel-probe', ['/', '/media/u/Disk Image'], 'rw,nosuid,nodev'],
        ['/opt/later/orvel-probe', ['/', '/opt', '/opt/later', '/opt/later'], 'rw,relatime'],
    ]) {
        const mounts = plain(extension.mountsAbove(MOUNTINFO, file));
        assert.deepEqual(mounts.map(mount => mount.point), points, file);
        assert.equal(mounts[mounts.length - 1].options, options, file);
    }
    assert.deepEqual(plain(extension.mountsAbove('', '/usr/bin/orvel-probe')), []);
});

// The mount points of MOUNTINFO mounted nosuid, as the test reads them: what a user may mount.
const NOSUID_POINTS = MOUNTINFO.split('\n').map(line => line.split(' '))
    .filter(fields => fields.length > 5 && fields[5].split(',').includes('nosuid'))
    .map(fields => fields[4].replace(/\\040/g, ' '));

// The reporter's check of a program, through a Gio that reads the test's folder tree as the
// root of the file system, with the mounts above.
function installedIn(root, user, file) {
    const Gio = {
        FileQueryInfoFlags: {NOFOLLOW_SYMLINKS: 1},
        FileType: {REGULAR: 1, DIRECTORY: 2, SYMBOLIC_LINK: 3},
        Credentials: class {
            get_unix_user() {
                return user;
            }
        },
        File: {
            new_for_path: at => ({
                query_info: (attributes, flags) => {
                    assert.equal(flags, Gio.FileQueryInfoFlags.NOFOLLOW_SYMLINKS);
                    // A user's FUSE daemon answers there, and might never answer the Shell.
                    for (const point of NOSUID_POINTS) {
                        assert.ok(at !== point && !at.startsWith(`${point}/`),
                            `${at} looked at, on the nosuid mount ${point}`);
                    }
                    const stat = fs.lstatSync(path.join(root, at));
                    return {
                        get_file_type: () => stat.isSymbolicLink() ? 3 : stat.isDirectory() ? 2 : 1,
                        get_attribute_uint32: name => ({'unix::uid': stat.uid,
                            'unix::mode': stat.mode})[name],
                    };
                },
            }),
        },
    };
    const GLib = {
        file_get_contents: at => {
            assert.equal(at, '/proc/self/mountinfo');
            return [true, new TextEncoder().encode(MOUNTINFO)];
        },
    };
    return new extension.FocusReporter(Gio, GLib, {})._installed(file);
}

check('installed programs: no folder on the way that the user could change', () => {
    const root = fs.mkdtempSync(path.join(os.tmpdir(), 'orvel-installed-'));
    try {
        const user = 4242;
        const make = (folder, mode, owner = 0) => {
            fs.mkdirSync(path.join(root, folder), {recursive: true});
            fs.chmodSync(path.join(root, folder), mode);
            fs.chownSync(path.join(root, folder), owner, 0);
        };
        const program = (folder, mode = 0o755, owner = 0) => {
            const file = path.join(root, folder, 'orvel-probe');
            fs.writeFileSync(file, '');
            fs.chmodSync(file, mode);
            fs.chownSync(file, owner, 0);
        };
        fs.chmodSync(root, 0o755);
        make('usr/bin', 0o755);
        program('usr/bin');
        make('home/u/bin', 0o755);
        fs.chownSync(path.join(root, 'home/u'), user, 0);
        program('home/u/bin');
        make('opt/shared', 0o775);
        make('opt/shared/bin', 0o755);
        program('opt/shared/bin');
        make('opt/host', 0o755);
        program('opt/host', 0o757);
        make('opt/mine', 0o755);
        program('opt/mine', 0o755, user);
        make('media/u/Disk Image', 0o755);
        program('media/u/Disk Image');
        fs.symlinkSync('usr/bin', path.join(root, 'bin'));
        for (const [file, asUser, installed] of [
            ['/usr/bin/orvel-probe', user, true],
            ['/usr/bin/orvel-probe', 0, false],
            ['/home/u/bin/orvel-probe', user, false],
            ['/opt/shared/bin/orvel-probe', user, false],
            ['/opt/host/orvel-probe', user, false],
            ['/opt/mine/orvel-probe', user, false],
            ['/bin/orvel-probe', user, false],
            ['/media/u/Disk Image/orvel-probe', user, false],
        ])
            assert.equal(installedIn(root, asUser, file), installed, `${file} for ${asUser}`);
    } finally {
        fs.rmSync(root, {recursive: true, force: true});
    }
});

console.log(`${passes} passed, ${failures} failed`);
process.exit(failures === 0 ? 0 : 1);

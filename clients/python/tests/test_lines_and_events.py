import dataclasses
import json
import os

import pytest

from orvel_probe import (FocusEvent, IdleEvent, LockEvent, ProbeLineError, StatusEvent,
                         parse_event)
from orvel_probe._events import FOCUS_KEYS
from orvel_probe._lines import LineSplitter
from conftest import REPOSITORY

TEXT = '{"a":"Grüße"}\n{"b":"😀"}\n'.encode()


def split(chunks, bound=1024):
    lines, errors = [], []
    splitter = LineSplitter(bound, lines.append, lambda error: errors.append(str(error)))
    for chunk in chunks:
        splitter.push(chunk)
    splitter.end()
    return lines, errors


@pytest.mark.parametrize("cut", range(len(TEXT) + 1))
def test_lines_are_whole_wherever_the_reads_end(cut):
    assert split([TEXT[:cut], TEXT[cut:]]) == (['{"a":"Grüße"}', '{"b":"😀"}'], [])


@pytest.mark.parametrize("chunks, message", [
    ([b"x" * 11 + b"\nok\n"], "longer than 10 bytes"),
    ([b"xxxxxx", b"xxxxxx", b"xx\nok\n"], "longer than 10 bytes"),
    ([b"a\xff\nok\n"], "not UTF-8"),
])
def test_bad_lines_are_reported_and_skipped(chunks, message):
    lines, errors = split(chunks, 10)
    assert lines == ["ok"]
    assert len(errors) == 1 and message in errors[0]


def test_a_line_at_the_bound_is_kept_and_a_torn_last_line_reported():
    assert split([b"x" * 10 + b"\n"], 10) == (["x" * 10], [])
    lines, errors = split([b"whole\ntorn"], 10)
    assert lines == ["whole"] and "ended inside a line" in errors[0]


def test_lines_become_typed_events_and_unknown_keys_are_left_out():
    assert parse_event('{"accessibility":false,"ts":5,"type":"status","v":1}') == \
        StatusEvent(v=1, ts=5, accessibility=False)
    line = ('{"app":"Firefox","bundleId":"org.mozilla.firefox","future":7,"pageTitle":"P",'
            '"pid":42,"private":false,"title":"Grüße","ts":1718000000000,"type":"focus",'
            '"url":"file:///a","v":1}')
    assert parse_event(line) == FocusEvent(
        v=1, ts=1718000000000, bundle_id="org.mozilla.firefox", app="Firefox", pid=42,
        title="Grüße", url="file:///a", page_title="P", private=False)
    assert parse_event('{"idle":true,"pid":3,"ts":9,"type":"idle","v":1}') == \
        IdleEvent(v=1, ts=9, idle=True)
    assert parse_event('{"locked":false,"ts":9,"type":"lock","v":1}') == \
        LockEvent(v=1, ts=9, locked=False)


@pytest.mark.parametrize("line", [
    '{"v":1', '[1]', '{"accessibility":true,"ts":1,"type":"status","v":2}',
    '{"accessibility":true,"ts":1,"type":"status","v":true}',
    '{"ts":1,"type":"blur","v":1}', '{"ts":1.5,"type":"focus","v":1}',
    '{"ts":1,"type":"status","v":1}', '{"pid":2147483648,"ts":1,"type":"focus","v":1}',
    '{"pid":true,"ts":1,"type":"focus","v":1}', '{"title":null,"ts":1,"type":"focus","v":1}',
    '{"ts":1,"type":"idle","v":1}', '{"locked":"yes","ts":1,"type":"lock","v":1}',
    '{"idle":true,"ts":1,"type":"lock","v":1}',
])
def test_unusable_lines_raise(line):
    with pytest.raises(ProbeLineError):
        parse_event(line)


def test_the_focus_event_has_every_key_of_the_schema_with_its_type():
    with open(os.path.join(REPOSITORY, "docs", "event-line.schema.json")) as handle:
        schema = json.load(handle)
    frame = {"v", "type", "ts", "accessibility", "idle", "locked"}  # and the other kinds' keys
    assert set(FOCUS_KEYS) == set(schema["properties"]) - frame
    fields = {field.name for field in dataclasses.fields(FocusEvent)}
    good = {"string": "text", "boolean": True, "integer": 7}
    wrong = {"string": 7, "boolean": "yes", "integer": "seven"}
    for key, (attribute, _) in FOCUS_KEYS.items():
        assert attribute in fields
        kind = schema["properties"][key]["type"]
        line = {"ts": 1, "type": "focus", "v": 1, key: good[kind]}
        assert getattr(parse_event(json.dumps(line)), attribute) == good[kind]
        with pytest.raises(ProbeLineError):
            parse_event(json.dumps(dict(line, **{key: wrong[kind]})))

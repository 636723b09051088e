import pytest

from orvel_probe import ProbeNotFoundError, find_probe


def test_an_explicit_path_then_orvel_probe_and_an_error_naming_every_place(tmp_path):
    first, second = tmp_path / "first", tmp_path / "second"
    first.write_text("")
    second.write_text("")
    missing = str(tmp_path / "missing")
    assert find_probe(str(first), {"ORVEL_PROBE": str(second)}) == str(first)
    assert find_probe(None, {"ORVEL_PROBE": str(second)}) == str(second)
    # A missing explicit path is the error, whatever ORVEL_PROBE names.
    for env in ({"ORVEL_PROBE": str(second)}, {}):
        with pytest.raises(ProbeNotFoundError) as raised:
            find_probe(missing, env)
        assert raised.value.tried == [f"the path given: {missing} does not exist"]
    with pytest.raises(ProbeNotFoundError) as raised:
        find_probe(None, {})
    assert len(raised.value.tried) == 3
    message = str(raised.value)
    assert "the path given: not set" in message
    assert "ORVEL_PROBE: not set" in message
    assert "next to the package: " in message and "bin/orvel-probe does not exist" in message

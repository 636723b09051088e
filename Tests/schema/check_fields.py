#!/usr/bin/python3
"""The line schema against the field table: every key of the table is a property of the
schema and no other; per kind of line the keys it may carry and must carry, and the keys a
private window's line leaves out, are the table's.
Usage: check_fields.py SCHEMA EVENT_FIELDS_TABLE"""
import json
import subprocess
import sys

schema = json.load(open(sys.argv[1]))
fields = [json.loads(line) for line in
          subprocess.run([sys.argv[2]], capture_output=True, text=True, check=True).stdout.splitlines()]
kinds = schema["properties"]["type"]["enum"]
keys = [field["key"] for field in fields]


def rules_for(condition):
    """The 'then' of the allOf rule whose 'if' is condition."""
    return [rule["then"] for rule in schema["allOf"] if rule["if"] == condition]


def forbidden(then):
    return {required for alternative in then.get("not", {}).get("anyOf", [])
            for required in alternative["required"]}


failures = []
if sorted(schema["properties"]) != sorted(keys):
    failures.append(f"schema properties {sorted(schema['properties'])} != table {sorted(keys)}")
for kind in kinds:
    rules = rules_for({"properties": {"type": {"const": kind}}})
    allowed = set(keys)
    required = set(schema["required"])
    for then in rules:
        allowed -= forbidden(then)
        if "propertyNames" in then:
            allowed &= set(then["propertyNames"]["enum"])
        required |= set(then.get("required", []))
    table_allowed = {field["key"] for field in fields if kind in field["kinds"]}
    table_required = {field["key"] for field in fields if kind in field["requiredIn"]}
    if allowed != table_allowed:
        failures.append(f"{kind} lines: the schema allows {sorted(allowed)}, "
                        f"the table {sorted(table_allowed)}")
    if required != table_required:
        failures.append(f"{kind} lines: the schema requires {sorted(required)}, "
                        f"the table {sorted(table_required)}")
private = rules_for({"properties": {"private": {"const": True}}, "required": ["private"]})
hidden = set().union(*(forbidden(then) for then in private))
table_hidden = {field["key"] for field in fields if field["hiddenIfPrivate"]}
if hidden != table_hidden:
    failures.append(f"private lines: the schema leaves out {sorted(hidden)}, "
                    f"the table {sorted(table_hidden)}")
for failure in failures:
    print(failure)
sys.exit(1 if failures else 0)

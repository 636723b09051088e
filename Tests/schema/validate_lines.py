#!/usr/bin/python3
"""Validates event lines against the published JSON Schema.

Usage: validate_lines.py SCHEMA SAMPLES_PROGRAM
Runs SAMPLES_PROGRAM, validates each line it prints, and checks that lines which break the
format are rejected by the schema too (so the schema is not vacuous).
"""
import json
import subprocess
import sys

import jsonschema


def main():
    schema_path, program = sys.argv[1], sys.argv[2]
    with open(schema_path, encoding="utf-8") as handle:
        schema = json.load(handle)
    validator_class = jsonschema.validators.validator_for(schema)
    validator_class.check_schema(schema)
    validator = validator_class(schema)

    output = subprocess.run([program], check=True, capture_output=True).stdout
    lines = output.decode("utf-8").split("\n")
    assert lines[-1] == "", "output must end with a line feed"
    lines = lines[:-1]
    failures = 0
    for line in lines:
        errors = list(validator.iter_errors(json.loads(line)))
        if errors:
            failures += 1
            print(f"rejected: {line}\n  {errors[0].message}")

    broken = [
        '{"ts":1,"type":"focus"}',
        '{"ts":1,"type":"Focus","v":1}',
        '{"pid":1,"title":null,"ts":1,"type":"focus","v":1}',
        '{"accessibility":"yes","ts":1,"type":"status","v":1}',
        '{"ts":1,"type":"status","v":1}',
        '{"accessibility":true,"pid":3,"ts":1,"type":"status","v":1}',
        '{"accessibility":true,"ts":1,"type":"focus","v":1}',
        '{"pid":2147483648,"ts":1,"type":"focus","v":1}',
        '{"pid":1,"private":true,"title":"t","ts":1,"type":"focus","v":1}',
        '{"pid":1,"ts":1.5,"type":"focus","v":1}',
        '{"ts":1,"type":"idle","v":1}',
        '{"idle":"no","ts":1,"type":"idle","v":1}',
        '{"app":"x","idle":true,"ts":1,"type":"idle","v":1}',
        '{"idle":true,"locked":false,"ts":1,"type":"idle","v":1}',
        '{"ts":1,"type":"lock","v":1}',
        '{"idle":true,"ts":1,"type":"lock","v":1}',
        '{"idle":false,"pid":1,"ts":1,"type":"focus","v":1}',
        '{"accessibility":true,"locked":true,"ts":1,"type":"status","v":1}',
        '{"accessibility":true,"ts":1,"type":"status","v":1,"windowId":"7"}',
        '{"private":true,"ts":1,"type":"focus","v":1,"windowId":"7"}',
        '{"ts":1,"type":"focus","v":1,"windowId":7}',
    ]
    for line in broken:
        if validator.is_valid(json.loads(line)):
            failures += 1
            print(f"accepted a broken line: {line}")

    passed = len(lines) + len(broken) - failures
    print(f"{passed} passed, {failures} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

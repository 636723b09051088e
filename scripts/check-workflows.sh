#!/usr/bin/env bash
# Checks the GitHub workflows against the workflow schema (action-validator, from the npm
# registry, pinned in .ci/workflow-check), so that a typo fails here rather than at the first
# push.
set -euo pipefail
cd "$(dirname "$0")/.."
tools=.ci/workflow-check
if [ ! -d "$tools/node_modules" ] || [ "$tools/package-lock.json" -nt "$tools/node_modules" ]; then
    (cd "$tools" && npm ci --silent --no-audit --no-fund)
fi
for workflow in .github/workflows/*.yml; do
    "$tools/node_modules/.bin/action-validator" "$workflow"
    echo "$workflow: valid"
done

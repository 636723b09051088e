'use strict';
// Writes events.d.ts from docs/event-line.schema.json: one event type per kind of line, with
// the keys the schema allows that kind, and the types it gives them. `npm run generate-types`;
// a test checks that the committed file is what this writes.
const fs = require('node:fs');
const path = require('node:path');

const schemaPath = path.join(__dirname, '..', '..', '..', 'docs', 'event-line.schema.json');

function typeOf(property) {
  if ('const' in property) {
    return JSON.stringify(property.const);
  }
  if (property.enum) {
    return property.enum.map((value) => JSON.stringify(value)).join(' | ');
  }
  if (property.$ref === '#/$defs/int64' || property.type === 'integer') {
    return 'number';
  }
  return property.type;
}

// The schema's rules for a kind: which keys it must have, and which it may: all but those it
// forbids, or only those its propertyNames name.
function ruleFor(schema, kind) {
  const rule = schema.allOf.find((entry) => entry.if.properties.type?.const === kind).then;
  const forbidden = new Set();
  const not = rule.not || {};
  for (const entry of not.anyOf || [not]) {
    for (const key of entry.required || []) {
      forbidden.add(key);
    }
  }
  const only = rule.propertyNames ? new Set(rule.propertyNames.enum) : null;
  const allowed = (key) => !forbidden.has(key) && (only === null || only.has(key));
  return {required: new Set(rule.required || []), allowed};
}

// Each kind of line and the name of its event type, in the order of the schema's enum.
const KINDS = {status: 'StatusEvent', focus: 'FocusEvent', idle: 'IdleEvent', lock: 'LockEvent'};

function generate(schema) {
  const out = [
    '// Generated from docs/event-line.schema.json by scripts/generate-types.js; do not edit.',
    '',
  ];
  const kinds = schema.properties.type.enum;
  for (const kind of kinds) {
    const name = KINDS[kind];
    if (!name) {
      throw new Error(`the schema names a kind this generator has no type name for: ${kind}`);
    }
    const {required, allowed} = ruleFor(schema, kind);
    out.push(`export interface ${name} {`);
    for (const [key, property] of Object.entries(schema.properties)) {
      if (!allowed(key)) {
        continue;
      }
      const type = key === 'type' ? JSON.stringify(kind) : typeOf(property);
      const optional = schema.required.includes(key) || required.has(key) ? '' : '?';
      if (property.description) {
        out.push(`  /** ${property.description} */`);
      }
      out.push(`  ${key}${optional}: ${type};`);
    }
    out.push('}', '');
  }
  out.push(`export type ProbeEvent = ${kinds.map((kind) => KINDS[kind]).join(' | ')};`, '');
  return out.join('\n');
}

if (require.main === module) {
  process.stdout.write(generate(JSON.parse(fs.readFileSync(schemaPath, 'utf8'))));
}

module.exports = {generate, schemaPath};

'use strict';
// Writes events.d.ts from docs/event-line.schema.json: the status and focus events with the
// keys the schema allows each kind, and the types it gives them. `npm run generate-types`;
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

// The schema's rules for a kind: which keys it must have and which it must not.
function ruleFor(schema, kind) {
  const rule = schema.allOf.find((entry) => entry.if.properties.type?.const === kind).then;
  const forbidden = new Set();
  const not = rule.not || {};
  for (const entry of not.anyOf || [not]) {
    for (const key of entry.required || []) {
      forbidden.add(key);
    }
  }
  return {required: new Set(rule.required || []), forbidden};
}

function generate(schema) {
  const out = [
    '// Generated from docs/event-line.schema.json by scripts/generate-types.js; do not edit.',
    '',
  ];
  for (const [kind, name] of [['status', 'StatusEvent'], ['focus', 'FocusEvent']]) {
    const {required, forbidden} = ruleFor(schema, kind);
    out.push(`export interface ${name} {`);
    for (const [key, property] of Object.entries(schema.properties)) {
      if (forbidden.has(key)) {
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
  out.push('export type ProbeEvent = StatusEvent | FocusEvent;', '');
  return out.join('\n');
}

if (require.main === module) {
  process.stdout.write(generate(JSON.parse(fs.readFileSync(schemaPath, 'utf8'))));
}

module.exports = {generate, schemaPath};

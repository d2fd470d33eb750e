// Reads an ADIF file with adif-parser-ts and prints what it found, one line each: the
// header text, every record as name=value pairs in file order, and every tag whose
// length is not the byte length of the data behind it.
'use strict';
const { readFileSync } = require('node:fs');
const { AdifParser } = require('adif-parser-ts');

const text = readFileSync(process.argv[2]).toString('latin1'); // one character per byte
const parsed = AdifParser.parseAdi(text);
const out = ['HEADER ' + ((parsed.header && parsed.header.text) || '')];
for (const record of parsed.records || []) {
  out.push('RECORD ' + Object.entries(record).map(([name, value]) => name + '=' + value).join(' '));
}
for (const tag of text.matchAll(/<([A-Za-z_]+):(\d+)(?::[A-Za-z])?>([^<]*)/g)) {
  const data = tag[3].replace(/[ \r\n]+$/, '');
  if (Buffer.byteLength(data, 'latin1') !== Number(tag[2])) out.push('LENGTH-FAULT ' + tag[0]);
}
process.stdout.write(Buffer.from(out.join('\n') + '\n', 'latin1')); // the bytes as the file has them

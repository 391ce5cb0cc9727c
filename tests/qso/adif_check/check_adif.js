// Prints the header and records of an ADIF file as read by adif-parser-ts, as JSON.
// ADIF counts field lengths in bytes, so the file is read one character per byte
// and each value is turned back from UTF-8 afterwards.
const fs = require('fs');
const { AdifParser } = require('adif-parser-ts');

const bytes = fs.readFileSync(process.argv[2]).toString('latin1');
const parsed = AdifParser.parseAdi(bytes);
const utf8 = (fields) => Object.fromEntries(
  Object.entries(fields).map(([k, v]) => [k, Buffer.from(v, 'latin1').toString('utf8')]));
process.stdout.write(JSON.stringify({
  header: utf8(parsed.header || {}),
  records: (parsed.records || []).map(utf8),
}));

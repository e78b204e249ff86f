// The DuckDB side of the benchmark suite. It reads what suite_bench wrote
// (its --json results and the tables as CSV files in --csv), loads the
// tables into an in-memory DuckDB before any clock starts, then runs each
// operation's query, reading every result row into JavaScript and counting
// them: with one thread (SET threads = 1), once more with one thread
// leaving the values in DuckDB (its own time, without the conversion into
// JavaScript), and with as many threads as the machine has cores. Its answers are checked against SQLite's in the same file;
// the run fails when they differ.
//
//   node suite.mjs RESULTS.json OUT.json
//
// Progress goes to standard error; OUT.json gets the figures.
import { DuckDBInstance } from '@duckdb/node-api';
import { readFileSync, writeFileSync } from 'node:fs';
import { cpus } from 'node:os';

const [resultsPath, outPath] = process.argv.slice(2);
if (!resultsPath || !outPath) {
  console.error('usage: node suite.mjs RESULTS.json OUT.json');
  process.exit(2);
}
const results = JSON.parse(readFileSync(resultsPath, 'utf8'));
const rows = results.rows;
const reps = results.reps;
const csvDir = results.csv_dir;
const tables = new Map(results.tables.map((t) => [t.name, t]));

const duckType = { integer: 'BIGINT', text: 'VARCHAR', date: 'DATE', time: 'TIME', bits: 'VARCHAR' };

// One result cell written as suite_bench writes it: dates as YYYYMMDD,
// times in milliseconds, bits as the number they spell.
function formatCell(value) {
  if (value === null || value === undefined) return 'NULL';
  if (typeof value === 'bigint' || typeof value === 'number' || typeof value === 'string') return String(value);
  if ('days' in value) return value.toString().replaceAll('-', '');
  if ('micros' in value) return String(value.micros / 1000n);
  if ('bytes' in value) return String(value.bytes.reduce((n, b) => n * 256 + b, 0));
  return String(value);
}
const formatRow = (row) => row.map(formatCell).join('|');

// An aggregate's value, as suite_bench's FormatNumber writes it.
function formatNumber(value) {
  if (value === null) return 'NULL';
  const n = Number(value);
  return Number.isInteger(n) && Math.abs(n) < 2 ** 53 ? String(n) : n.toFixed(4);
}

function readCsv(name) {
  const lines = readFileSync(`${csvDir}/${name}.csv`, 'utf8').split('\n');
  lines.shift();
  return lines.filter((line) => line.length > 0).map((line) => line.split(','));
}

async function load(connection, table) {
  const columns = table.columns.map((c) => `'${c.name}': '${duckType[c.type]}'`).join(', ');
  const select = table.columns.map((c) => (c.type === 'bits' ? `from_hex(${c.name}) AS ${c.name}` : c.name)).join(', ');
  await connection.run(
    `CREATE TABLE ${table.name} AS SELECT ${select} FROM read_csv('${csvDir}/${table.name}.csv', ` +
      `header = true, nullstr = '', columns = {${columns}})`,
  );
}

// Each form times the query alone and gives its outcome.
const forms = {
  // Every row read into JavaScript values, as a program using the rows
  // would; with `values` false the chunks are fetched and counted but their
  // values left in DuckDB (only the first and last rows are read, for the
  // check), which is DuckDB's own time without the conversion.
  async rows(connection, op, values = true) {
    const start = performance.now();
    const result = await connection.stream(op.duckdb_sql);
    let count = 0;
    let first = null;
    let lastChunk = null;
    let last = null;
    for (let chunk; (chunk = await result.fetchChunk()) && chunk.rowCount > 0; ) {
      if (values) {
        const chunkRows = chunk.getRows();
        if (first === null) first = chunkRows[0];
        last = chunkRows[chunkRows.length - 1];
      } else if (first === null) {
        first = chunk.getRows()[0];
      }
      lastChunk = chunk;
      count += chunk.rowCount;
    }
    const ms = performance.now() - start;
    if (!values && lastChunk !== null) last = lastChunk.getRows()[lastChunk.rowCount - 1];
    return { ms, rows: count, first: first ? formatRow(first) : '', last: last ? formatRow(last) : '' };
  },

  // One row of aggregate values, each written as formatNumber writes it.
  async numbers(connection, op) {
    const start = performance.now();
    const reader = await connection.runAndReadAll(op.duckdb_sql);
    const values = reader.getRows()[0];
    const ms = performance.now() - start;
    const text = values.map(formatNumber).join('|');
    return { ms, rows: 1, first: text, last: text };
  },

  async all_distinct(connection, op, values = true) {
    const outcome = await forms.rows(connection, op, values);
    return { ms: outcome.ms, rows: outcome.rows === tables.get(op.tables[0]).rows ? 1 : 0, first: '', last: '' };
  },

  // One query for all the keys: a prepared point lookup from Node costs
  // about a millisecond a call, which would time the bindings, not DuckDB.
  // The order of a join's rows is DuckDB's, so only the count is compared.
  async lookups(connection, op, values = true) {
    const outcome = await forms.rows(connection, { duckdb_sql: op.duckdb_sql }, values);
    return { ms: outcome.ms, rows: outcome.rows, first: '', last: '' };
  },

  async insert(connection, op) {
    const source = readCsv(op.tables[0]).map(([k, s]) => [BigInt(k), s]);
    await connection.run('CREATE TABLE t_inserted (k BIGINT, s VARCHAR)');
    const start = performance.now();
    const appender = await connection.createAppender('t_inserted');
    for (const [k, s] of source) {
      appender.appendBigInt(k);
      appender.appendVarchar(s);
      appender.endRow();
    }
    appender.closeSync();
    const ms = performance.now() - start;
    const count = Number((await connection.runAndReadAll('SELECT count(*) FROM t_inserted')).getRows()[0][0]);
    await connection.run('DROP TABLE t_inserted');
    return { ms, rows: count, first: '', last: '' };
  },
};

function agrees(op, outcome) {
  const sqlite = op.engines.sqlite;
  if (!sqlite) return true;
  if (outcome.rows !== sqlite.rows) return false;
  return op.agreement === 'rows' || op.duckdb_form === 'lookups' || (outcome.first === sqlite.first && outcome.last === sqlite.last);
}

const rssBefore = process.memoryUsage().rss;
const instance = await DuckDBInstance.create(':memory:');
const connection = await instance.connect();
const loadedRows = new Set();
const ops = results.operations.filter((op) => op.duckdb_form !== '');
for (const op of ops) {
  for (const name of op.tables) {
    if (loadedRows.has(name)) continue;
    console.error(`[${rows}] duckdb: loading ${name}`);
    await load(connection, tables.get(name));
    loadedRows.add(name);
  }
}
if (ops.some((op) => op.duckdb_form === 'lookups')) {
  await connection.run('CREATE TABLE t_indexed AS SELECT * FROM t');
  await connection.run('CREATE INDEX t_indexed_ks ON t_indexed (k, s)');
}
const rssLoaded = process.memoryUsage().rss;
const loadedRowCount = [...loadedRows].filter((name) => name !== 'keys').reduce((n, name) => n + tables.get(name).rows, 0);

const out = { rows, threads_default: cpus().length, operations: {}, memory: {} };
let failed = false;
const runs = [
  ['duckdb1', 1, true],
  ['duckdb1_engine', 1, false],
  ['duckdb', cpus().length, true],
];
for (const [label, threads, values] of runs) {
  await connection.run(`SET threads = ${threads}`);
  for (const op of ops) {
    let best = null;
    for (let rep = 0; rep < reps; ++rep) {
      const outcome = await forms[op.duckdb_form](connection, op, values);
      if (!agrees(op, outcome)) {
        const sqlite = op.engines.sqlite;
        console.error(`[${rows}] ${op.name}: DuckDB disagrees with SQLite:`);
        console.error(`    duckdb  ${outcome.rows} rows, first ${outcome.first}, last ${outcome.last}`);
        console.error(`    sqlite  ${sqlite.rows} rows, first ${sqlite.first}, last ${sqlite.last}`);
        failed = true;
      }
      if (best === null || outcome.ms < best.ms) best = outcome;
    }
    console.error(`[${rows}] ${op.name.padEnd(20)} ${label.padEnd(14)} ${best.ms.toFixed(3).padStart(10)} ms  ${best.rows} rows`);
    out.operations[op.name] ??= {};
    out.operations[op.name][label] = best;
  }
}
out.memory = {
  rss_before_load: rssBefore,
  rss_after_load: rssLoaded,
  peak_rss: process.resourceUsage().maxRSS * 1024,
  loaded_rows: loadedRowCount,
  bytes_per_row_loaded: (rssLoaded - rssBefore) / loadedRowCount,
};
writeFileSync(outPath, JSON.stringify(out, null, 2));
process.exit(failed ? 1 : 0);

// Validates openapi.yaml (OpenAPI 3.1, with the maintained swagger-parser) and holds it against a
// real server: every documented operation and status is provoked, and each answer must have a
// documented status, media type, headers and a body that its schema accepts; each request that
// succeeds must be one its request schema accepts.
//
// node check-api.mjs SPEC UP_URL DOWN_URL LIMITED_URL FULL_URL JPEG
//   UP_URL      a server with a working database (and no data yet)
//   DOWN_URL    a server whose database has gone away (for the 503 answers)
//   LIMITED_URL a server with no data yet, started with tight limits for the 403 and 429 answers:
//               --max-players-per-game 1 --max-avatars-per-game 1 --records-rate-per-device 1/h,1
//               --uploads-rate-per-device 1/h,1 --jackpot-rate-per-address 1/h,4
//   FULL_URL    a SQLite server told to keep more free disk than there is (for the 507 answers)
//   JPEG        a small JPEG picture to upload
import SwaggerParser from "@apidevtools/swagger-parser";
import Ajv2020 from "ajv/dist/2020.js";
import { readFileSync } from "node:fs";

const [specPath, upUrl, downUrl, limitedUrl, fullUrl, jpegPath] = process.argv.slice(2);
if (!jpegPath) {
  console.error("usage: node check-api.mjs SPEC UP_URL DOWN_URL LIMITED_URL FULL_URL JPEG");
  process.exit(2);
}
const servers = { up: upUrl, down: downUrl, limited: limitedUrl, full: fullUrl };

const api = await SwaggerParser.validate(specPath);  // throws on an invalid description
const ajv = new Ajv2020({ strict: false, allErrors: true });
const jpeg = readFileSync(jpegPath);

const form = (fields) => new URLSearchParams(fields).toString();
const formType = { "Content-Type": "application/x-www-form-urlencoded" };
const record = (type, extra = {}) => ({
  type, game: "Game", name: "Player", device: "dev-1", exp: "1500", level: "3", credit: "6000000", avatar: "-1", ...extra,
});
const upload = (device, bytes = jpeg) => {
  const data = new FormData();
  data.append("game", "Game");
  data.append("device", device);
  data.append("fileUpload", new Blob([bytes], { type: "image/jpeg" }), `${device}.jpg`);
  return data;
};
const post = (fields) => ({ request: { method: "POST", headers: formType, body: form(fields) }, fields });

// Each case: the documented path and method it exercises, the status it must get, the server
// (`on`, "up" unless given). The cases of one server run in order, each after the one before.
const cases = [
  { path: "/SLOTs/PHP/Control.php", method: "post", status: 200, ...post(record("update")) },
  { path: "/SLOTs/PHP/Control.php", method: "post", status: 200, ...post(record("getrank")) },
  { path: "/SLOTs/PHP/Control.php", method: "post", status: 400, ...post(record("update", { exp: "-1" })) },
  { path: "/SLOTs/PHP/Control.php", method: "post", status: 405, request: { method: "GET" } },
  { path: "/SLOTs/PHP/uploadPNG.php", method: "post", status: 200, request: { method: "POST", body: upload("dev-1") }, multipart: true },
  { path: "/SLOTs/PHP/uploadPNG.php", method: "post", status: 400, request: { method: "POST", body: upload("dev-2", Buffer.from("not a picture")) } },
  { path: "/SLOTs/PHP/uploadPNG.php", method: "post", status: 405, request: { method: "GET" } },
  { path: "/SLOTs/PHP/uploadPNG.php", method: "post", status: 413, request: { method: "POST", body: upload("dev-3", Buffer.alloc(1200 * 1024, 0x41)) } },
  { path: "/SLOTs/PHP/avatars/{game}/{device}.jpg", url: "/SLOTs/PHP/avatars/Game/dev-1.jpg", method: "get", status: 200 },
  { path: "/SLOTs/PHP/avatars/{game}/{device}.jpg", url: "/SLOTs/PHP/avatars/Game/dev-1.jpg", method: "get", status: 206, request: { headers: { Range: "bytes=0-9" } } },
  { path: "/SLOTs/PHP/avatars/{game}/{device}.jpg", url: "/SLOTs/PHP/avatars/Game/no$such.jpg", method: "get", status: 400 },
  { path: "/SLOTs/PHP/avatars/{game}/{device}.jpg", url: "/SLOTs/PHP/avatars/Game/nobody.jpg", method: "get", status: 404 },
  { path: "/SLOTs/PHP/avatars/{game}/{device}.jpg", url: "/SLOTs/PHP/avatars/Game/dev-1.jpg", method: "get", status: 405, request: { method: "POST" } },
  { path: "/SLOTs/PHP/avatars/{game}/{device}.jpg", url: "/SLOTs/PHP/avatars/Game/dev-1.jpg", method: "get", status: 416, request: { headers: { Range: "bytes=99999999-" } } },
  { path: "/SLOTs/PHP/jackpot.php", method: "post", status: 200, ...post({ name: "Game", add: "45000", isJackpot: "False" }) },
  { path: "/SLOTs/PHP/jackpot.php", method: "post", status: 200, ...post({ name: "Game", add: "0", isJackpot: "True" }) },
  { path: "/SLOTs/PHP/jackpot.php", method: "post", status: 400, ...post({ name: "Game", add: "100000001", isJackpot: "False" }) },
  { path: "/SLOTs/PHP/jackpot.php", method: "post", status: 405, request: { method: "GET" } },
  { path: "/healthz", method: "get", status: 200 },
  { path: "/healthz", method: "get", status: 405, request: { method: "POST" } },
  { path: "/livez", method: "get", status: 200 },
  { path: "/livez", method: "get", status: 405, request: { method: "POST" } },
  { path: "/readyz", method: "get", status: 200 },
  { path: "/readyz", method: "get", status: 405, request: { method: "POST" } },
  { path: "/metrics", method: "get", status: 200 },
  { path: "/metrics", method: "get", status: 405, request: { method: "POST" } },
  // With the database gone.
  { path: "/SLOTs/PHP/Control.php", method: "post", status: 503, on: "down", ...post(record("update")) },
  { path: "/SLOTs/PHP/uploadPNG.php", method: "post", status: 503, on: "down", request: { method: "POST", body: upload("dev-1") } },
  { path: "/SLOTs/PHP/avatars/{game}/{device}.jpg", url: "/SLOTs/PHP/avatars/Game/dev-1.jpg", method: "get", status: 503, on: "down" },
  { path: "/SLOTs/PHP/jackpot.php", method: "post", status: 503, on: "down", ...post({ name: "Game", add: "1", isJackpot: "False" }) },
  { path: "/healthz", method: "get", status: 503, on: "down" },
  { path: "/readyz", method: "get", status: 503, on: "down" },
  // Past the limits: one player a game, one avatar a game, one record post and one upload a device,
  // four jackpot requests an address.
  { path: "/SLOTs/PHP/Control.php", method: "post", status: 200, on: "limited", ...post(record("update")) },
  { path: "/SLOTs/PHP/Control.php", method: "post", status: 429, on: "limited", ...post(record("update")) },
  { path: "/SLOTs/PHP/Control.php", method: "post", status: 403, on: "limited", ...post(record("update", { device: "dev-2" })) },
  { path: "/SLOTs/PHP/uploadPNG.php", method: "post", status: 200, on: "limited", request: { method: "POST", body: upload("dev-1") } },
  { path: "/SLOTs/PHP/uploadPNG.php", method: "post", status: 429, on: "limited", request: { method: "POST", body: upload("dev-1") } },
  { path: "/SLOTs/PHP/uploadPNG.php", method: "post", status: 403, on: "limited", request: { method: "POST", body: upload("dev-2") } },
  // A claim from an address that never contributed; a second claim within the claim interval; one
  // request past the address's rate.
  { path: "/SLOTs/PHP/jackpot.php", method: "post", status: 403, on: "limited", ...post({ name: "Game", add: "0", isJackpot: "True" }) },
  { path: "/SLOTs/PHP/jackpot.php", method: "post", status: 200, on: "limited", ...post({ name: "Game", add: "10", isJackpot: "False" }) },
  { path: "/SLOTs/PHP/jackpot.php", method: "post", status: 200, on: "limited", ...post({ name: "Game", add: "0", isJackpot: "True" }) },
  { path: "/SLOTs/PHP/jackpot.php", method: "post", status: 429, on: "limited", ...post({ name: "Game", add: "0", isJackpot: "True" }) },
  { path: "/SLOTs/PHP/jackpot.php", method: "post", status: 429, on: "limited", ...post({ name: "Game", add: "10", isJackpot: "False" }) },
  // With less free disk than the server keeps.
  { path: "/SLOTs/PHP/Control.php", method: "post", status: 507, on: "full", ...post(record("update")) },
  { path: "/SLOTs/PHP/uploadPNG.php", method: "post", status: 507, on: "full", request: { method: "POST", body: upload("dev-1") } },
];

const problems = [];
const check = (ok, what) => {
  if (!ok) problems.push(what);
};
const schemaProblems = (schema, value) => {
  const validate = ajv.compile(schema);
  return validate(value) ? null : ajv.errorsText(validate.errors);
};

for (const c of cases) {
  const on = c.on ?? "up";
  const name = `${c.method.toUpperCase()} ${c.path} ${c.status}${on === "up" ? "" : ` (${on} server)`}`;
  const operation = api.paths[c.path]?.[c.method];
  if (!operation) {
    problems.push(`${name}: not in the description`);
    continue;
  }
  const request = c.request ?? {};
  let res;
  try {
    res = await fetch(servers[on] + (c.url ?? c.path), { method: request.method ?? c.method.toUpperCase(), headers: request.headers, body: request.body });
  } catch (e) {
    problems.push(`${name}: request failed: ${e.cause?.code ?? e.message}`);
    continue;
  }
  const body = Buffer.from(await res.arrayBuffer());
  check(res.status === c.status, `${name}: got ${res.status} (${body.toString().slice(0, 80)})`);
  const documented = operation.responses[String(res.status)];
  if (!documented) {
    problems.push(`${name}: status ${res.status} is not documented`);
    continue;
  }
  const mediaType = (res.headers.get("content-type") ?? "").split(";")[0].trim();
  const content = documented.content?.[mediaType];
  if (!content) {
    problems.push(`${name}: media type "${mediaType}" is not documented for ${res.status}`);
    continue;
  }
  if (content.schema) {
    let value = body.toString();
    if (mediaType === "application/json") value = JSON.parse(value);
    if (mediaType === "image/jpeg") check(body[0] === 0xff && body[1] === 0xd8, `${name}: not a JPEG`);
    const why = mediaType === "image/jpeg" ? null : schemaProblems(content.schema, value);
    check(!why, `${name}: body ${JSON.stringify(value).slice(0, 120)}: ${why}`);
  }
  for (const [header, spec] of Object.entries(documented.headers ?? {})) {
    const value = res.headers.get(header);
    if (value === null) {
      check(!spec.required, `${name}: header ${header} missing`);
      continue;
    }
    const why = spec.schema ? schemaProblems(spec.schema, value) : null;
    check(!why, `${name}: header ${header} "${value}": ${why}`);
  }
  // What the server accepted is what the description says it accepts.
  if (res.status < 300 && c.fields) {
    const requestSchema = operation.requestBody.content["application/x-www-form-urlencoded"].schema;
    const why = schemaProblems(requestSchema, c.fields);
    check(!why, `${name}: the accepted form ${JSON.stringify(c.fields)} is not one the description allows: ${why}`);
  }
  console.log(`checked ${name}`);
}

// Every documented operation and status was provoked.
for (const [path, item] of Object.entries(api.paths)) {
  for (const [method, operation] of Object.entries(item)) {
    for (const status of Object.keys(operation.responses)) {
      const covered = cases.some((c) => c.path === path && c.method === method && String(c.status) === status);
      check(covered, `${method.toUpperCase()} ${path} ${status}: documented but not exercised`);
    }
  }
}

if (problems.length) {
  for (const p of problems) console.error(`check-api: ${p}`);
  process.exit(1);
}
console.log(`check-api: ${cases.length} answers match the description`);

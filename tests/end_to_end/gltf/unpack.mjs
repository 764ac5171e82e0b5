// Writes a glTF file without EXT_meshopt_compression: each compressed buffer view decoded by
// three.js's own decoder (the one the page runs) into one plain buffer at the place the view
// names, so that the plain readers of these tests (placements.py, the validator's checks of the
// accessors' data) see what a browser sees.
// Usage: node unpack.mjs NODE_MODULES IN PACKED.glb PLAIN.glb
//   IN: a .glb, or a page of layrender-picture; PACKED: its glb as it is; PLAIN: decoded.
import fs from 'fs';
import path from 'path';
import { pathToFileURL } from 'url';

const [modules, input, packedOutput, output] = process.argv.slice(2);
const { MeshoptDecoder } = await import(pathToFileURL(
  path.join(modules, 'three', 'examples', 'jsm', 'libs', 'meshopt_decoder.module.js')));
await MeshoptDecoder.ready;

let bytes = fs.readFileSync(input);
if (bytes.subarray(0, 4).toString() !== 'glTF') {
  const page = bytes.toString('latin1');
  const found = /id="layrender-layout"[^>]*>([^<]*)</.exec(page);
  if (!found) throw new Error(`${input}: no glb in the page`);
  bytes = Buffer.from(found[1], 'base64');
}
fs.writeFileSync(packedOutput, bytes);
const jsonLength = bytes.readUInt32LE(12);
const doc = JSON.parse(bytes.subarray(20, 20 + jsonLength).toString());
const bin = bytes.subarray(20 + jsonLength + 8);
const name = 'EXT_meshopt_compression';
const fallback = (doc.buffers || []).findIndex((b) => b.extensions?.[name]?.fallback);
const size = fallback >= 0 ? doc.buffers[fallback].byteLength : bin.length;
const plain = new Uint8Array(size);
let decoded = 0;
for (const view of doc.bufferViews || []) {
  const packed = view.extensions?.[name];
  if (packed) {
    const source = new Uint8Array(bin.buffer, bin.byteOffset + (packed.byteOffset || 0),
                                  packed.byteLength);
    const target = new Uint8Array(packed.count * packed.byteStride);
    MeshoptDecoder.decodeGltfBuffer(target, packed.count, packed.byteStride, source, packed.mode,
                                    packed.filter || 'NONE');
    plain.set(target, view.byteOffset || 0);
    delete view.extensions[name];
    if (Object.keys(view.extensions).length === 0) delete view.extensions;
    decoded += 1;
  } else {
    plain.set(bin.subarray(view.byteOffset || 0, (view.byteOffset || 0) + view.byteLength),
              view.byteOffset || 0);
  }
  view.buffer = 0;
}
doc.buffers = [{ byteLength: size }];
for (const key of ['extensionsUsed', 'extensionsRequired']) {
  if (!doc[key]) continue;
  doc[key] = doc[key].filter((e) => e !== name);
  if (doc[key].length === 0) delete doc[key];
}
let json = Buffer.from(JSON.stringify(doc));
json = Buffer.concat([json, Buffer.alloc((4 - (json.length % 4)) % 4, 0x20)]);
const body = Buffer.concat([Buffer.from(plain), Buffer.alloc((4 - (size % 4)) % 4)]);
const header = Buffer.alloc(12);
header.write('glTF', 0);
header.writeUInt32LE(2, 4);
header.writeUInt32LE(12 + 8 + json.length + 8 + body.length, 8);
const chunk = (length, type) => {
  const c = Buffer.alloc(8);
  c.writeUInt32LE(length, 0);
  c.write(type, 4, 'latin1');
  return c;
};
fs.writeFileSync(output, Buffer.concat([header, chunk(json.length, 'JSON'), json,
                                        chunk(body.length, 'BIN\0'), body]));
console.log(`${path.basename(input)}: ${decoded} views decoded, ${size} bytes`);

// Checks glTF files with the Khronos glTF validator: prints one line per file (and its first
// issues), exits 1 when any file has an error or a warning. Infos are allowed (the validator
// tells of EXT_mesh_gpu_instancing, which it does not check, and of the accessors that only
// that extension uses).
// Usage: node validate.mjs NODE_MODULES FILE...
import fs from 'fs';
import path from 'path';
import { pathToFileURL } from 'url';

const [modules, ...files] = process.argv.slice(2);
const validator = await import(pathToFileURL(path.join(modules, 'gltf-validator', 'module.mjs')));
let bad = 0;
for (const file of files) {
  const report = await validator.validateBytes(new Uint8Array(fs.readFileSync(file)), {
    uri: path.basename(file),
    maxIssues: 0,
    externalResourceFunction: (uri) =>
      Promise.resolve(new Uint8Array(fs.readFileSync(path.join(path.dirname(file), decodeURIComponent(uri))))),
  });
  const issues = report.issues;
  const failed = issues.numErrors > 0 || issues.numWarnings > 0;
  bad += failed ? 1 : 0;
  console.log(`${failed ? 'FAIL' : 'ok  '} ${path.basename(file)}: ${issues.numErrors} errors, ` +
              `${issues.numWarnings} warnings, ${issues.numInfos} infos`);
  for (const m of issues.messages.filter((m) => m.severity <= 1).slice(0, 10)) {
    console.log(`     ${m.code} ${m.pointer ?? ''} ${m.message}`);
  }
}
console.log(`${files.length - bad} passed, ${bad} failed`);
process.exit(bad > 0 ? 1 : 0);

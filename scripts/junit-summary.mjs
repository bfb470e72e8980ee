// Sums the JUnit reports of every suite into the closing line "N passed, N failed".
import { readdirSync, readFileSync } from "node:fs";
import { join } from "node:path";

const [dir, failedStepCount = "0", failedSteps = ""] = process.argv.slice(2);
let passed = 0;
let failed = 0;
let skipped = 0;

for (const file of readdirSync(dir).filter((f) => f.endsWith(".xml"))) {
  const xml = readFileSync(join(dir, file), "utf8");
  for (const [, body] of xml.matchAll(/<testcase\b[^>]*?(?:\/>|>([\s\S]*?)<\/testcase>)/g)) {
    if (body && /<(failure|error)\b/.test(body)) failed++;
    else if (body && /<skipped\b/.test(body)) skipped++;
    else passed++;
  }
}

// A suite that failed without writing a report (a crash, a broken build) still counts as a failure.
const reported = failed;
const steps = Number(failedStepCount);
if (steps > 0 && reported === 0) failed += steps;
if (steps > 0) console.log(`failed suites: ${failedSteps}`);
console.log(`${passed} passed, ${failed} failed${skipped ? `, ${skipped} skipped` : ""}`);
process.exit(failed > 0 ? 1 : 0);

// Drives headless Chromium (Debian's, or $AFTERGLOW_CHROMIUM) on afterglow's page for the browser tests
// and the benchmark: node browser.mjs URL ACTION OUTPUT-FOLDER [ARGUMENTS...]. Each action does what a
// viewer does and writes what it saw as JSON on standard output (and pictures into the folder).
import { createRequire } from "node:module";
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";

const require = createRequire(process.env.AFTERGLOW_BROWSER_MODULES + "/");
const { chromium } = require("playwright-core");

const [url, action, output, ...rest] = process.argv.slice(2);
const scale = Number(process.env.AFTERGLOW_TIMEOUT_SCALE || "1");
const limit = 120000 * scale;

function chromiumPath() {
    if (process.env.AFTERGLOW_CHROMIUM)
        return process.env.AFTERGLOW_CHROMIUM;
    return execFileSync("sh", ["-c", "command -v chromium || command -v chromium-browser"]).toString().trim();
}

// SwiftShader draws WebGL without a GPU; the machine's closed network wants no background connections.
const flags = ["--use-angle=swiftshader", "--enable-unsafe-swiftshader", "--disable-background-networking",
    "--disable-component-update", "--disable-sync", "--no-first-run", "--disable-quic",
    "--autoplay-policy=user-gesture-required"];
if (process.getuid?.() === 0)
    flags.push("--no-sandbox");

const browser = await chromium.launch({ executablePath: chromiumPath(), headless: true, args: flags });
const context = await browser.newContext({ viewport: { width: 640, height: 480 }, deviceScaleFactor: 1 });
let page = await context.newPage();
const console_ = [];
function watch(watched) {
    watched.on("console", message => console_.push(`${message.type()}: ${message.text()}`));
    watched.on("pageerror", error => console_.push(`page error: ${error.message}`));
}
watch(page);

function state() {
    return page.evaluate(() => window.afterglowPage);
}
async function until(condition, what) {
    try {
        await page.waitForFunction(condition, null, { timeout: limit, polling: 100 });
    } catch (error) {
        throw new Error(`waited in vain for ${what}: ${JSON.stringify(await state())}\n${console_.join("\n")}`);
    }
}
function savePng(dataUrl, file) {
    fs.writeFileSync(path.join(output, file), Buffer.from(dataUrl.split(",")[1], "base64"));
}
async function screenshot(file) {
    await page.screenshot({ path: path.join(output, file) });
}
async function startDemo() {
    await page.goto(url);
    await page.mouse.click(320, 240);
    await until(() => window.afterglowPage.state === "playing" && window.afterglowPage.clock() !== null,
        "the demo to play");
}

const actions = {
    // The stills of a part at the clock values given, as afterglow-render --at draws them.
    async stills(part, times) {
        await page.goto(`${url}?part=${part}&at=${times}`);
        await until(() => window.afterglowPage.ended.length > 0, "the stills");
        const seen = await state();
        times.split(",").forEach((time, i) => savePng(seen.stills[i], `part${part}-${time}.png`));
        return { ended: seen.ended, messages: seen.messages, count: seen.stills.length };
    },

    // The music's clock against the audio output's own: samples of both while the demo plays.
    async clock() {
        await startDemo();
        const samples = [];
        for (let i = 0; i < 6; ++i) {
            await page.waitForTimeout(500);
            samples.push(await page.evaluate(() => window.afterglowPage.clock()));
        }
        return { samples };
    },

    // Full screen by F11, then Escape: the demo stops and the title is back.
    async fullscreen() {
        await startDemo();
        await page.keyboard.press("F11");
        await until(() => document.fullscreenElement !== null, "full screen");
        const during = await page.evaluate(() => ({ state: window.afterglowPage.state,
            cursor: getComputedStyle(document.getElementById("canvas")).cursor }));
        await page.keyboard.press("Escape");
        await until(() => document.fullscreenElement === null && window.afterglowPage.state === "title",
            "the title after Escape");
        return { during, after: await state() };
    },

    // A window of 16:9 on a screen of two device pixels to a CSS pixel: the picture 4:3 in its middle, black
    // bars beside it, drawn in device pixels.
    async wide() {
        await page.close();
        page = await (await browser.newContext({ viewport: { width: 640, height: 360 }, deviceScaleFactor: 2 }))
            .newPage();
        watch(page);
        await startDemo();
        await until(() => (window.afterglowPage.clock() || {}).time > 100, "the demo's clock to pass 100");
        await screenshot("wide.png");
        return await page.evaluate(() => {
            const canvas = document.getElementById("canvas");
            return { width: canvas.width, height: canvas.height };
        });
    },

    // A pack dropped on the title: played, or refused with the program's own message.
    async drop(file) {
        await page.goto(url);
        const bytes = fs.readFileSync(file).toString("base64");
        await page.evaluate(encoded => {
            const data = Uint8Array.from(atob(encoded), c => c.charCodeAt(0));
            const transfer = new DataTransfer();
            transfer.items.add(new File([data], "data"));
            document.getElementById("title").dispatchEvent(new DragEvent("drop", { dataTransfer: transfer,
                bubbles: true, cancelable: true }));
        }, bytes);
        await until(() => window.afterglowPage.ended.length > 0 || (window.afterglowPage.clock() || {}).time > 50,
            "the dropped pack to play or be refused");
        const seen = await state();
        const box = await page.evaluate(() => ({ shown: !document.getElementById("message").hidden,
            text: document.getElementById("message-text").textContent }));
        if (box.shown) {
            await page.click("#message-ok");
            await until(() => window.afterglowPage.state === "title", "the title after the message");
        }
        return { ...seen, box, after: (await state()).state };
    },

    // The game: a click in the band below its first monster hits it.
    async game() {
        await page.goto(url);
        await page.click("#game");
        await until(() => window.afterglowPage.state === "playing" && window.afterglowPage.monsters() !== null,
            "the game to play");
        await page.waitForTimeout(500);
        const before = await page.evaluate(() => window.afterglowPage.monsters());
        const column = before.monster >> 4, row = before.monster & 15;
        // The band is 38 picture pixels below the monster's cell, as the desktop game's tests click it.
        const x = 145 + 83 * column + 38, y = 480 - (287 - 83 * row - 38);
        await screenshot("game.png");
        await page.mouse.move(x, y);
        await page.mouse.down();
        await until(() => window.afterglowPage.monsters().dying !== -1, "the monster to die");
        await page.mouse.up();
        const after = await page.evaluate(() => window.afterglowPage.monsters());
        await page.keyboard.press("Escape");
        await until(() => window.afterglowPage.state === "title", "the title after Escape");
        return { before, after, seen: await state() };
    },

    // Every scene's frame time, drawn back to back.
    async benchmark() {
        await page.goto(`${url}?benchmark`);
        await until(() => window.afterglowPage.benchmark !== null, "the benchmark");
        return { scenes: (await state()).benchmark, renderer: await page.evaluate(() => {
            const gl = document.createElement("canvas").getContext("webgl2");
            const info = gl.getExtension("WEBGL_debug_renderer_info");
            return info ? gl.getParameter(info.UNMASKED_RENDERER_WEBGL) : gl.getParameter(gl.RENDERER);
        }) };
    },
};

let result;
try {
    result = await actions[action](...rest);
} catch (error) {
    console.error(error.message);
    await browser.close();
    process.exit(1);
}
result.console = console_;
console.log(JSON.stringify(result));
await browser.close();

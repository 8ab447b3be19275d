// The page around the demo: the title with "click to start" (the browser lets sound start only after a
// click), the pack's download with its progress, full screen, packs of the viewer's own, the program's
// messages in a box, and a new program for every start. The program itself is afterglow.js.
"use strict";

(() => {
    const stage = document.getElementById("stage");
    const title = document.getElementById("title");
    const loading = document.getElementById("loading");
    const progress = document.getElementById("progress");
    const loadingText = document.getElementById("loading-text");
    const box = document.getElementById("message");
    const boxTitle = document.getElementById("message-title");
    const boxText = document.getElementById("message-text");
    const boxOk = document.getElementById("message-ok");
    const packFile = document.getElementById("pack-file");

    // ?at=T[,T...]&part=P draws the stills that afterglow-render --at T --part P draws, with no click, into
    // afterglowPage.stills as PNG data addresses; ?benchmark
    // times every scene's frames back to back.
    const query = new URLSearchParams(location.search);
    const still = query.has("at") ? { at: query.get("at"), part: query.get("part") === "2" ? "2" : "1" } : null;
    const benchmark = query.has("benchmark");

    // What the page is doing, for anyone who watches it (the browser tests do).
    const page = window.afterglowPage = { state: "title", messages: [], ended: [], stills: [], benchmark: null };

    // The program's clock and the audio output's, and the game's monsters, while a program runs; null
    // otherwise.
    page.clock = () => program && program._afterglowClock ? {
        time: program._afterglowClock(), part: program._afterglowPart(),
        audio: program.SDL2 && program.SDL2.audioContext ? program.SDL2.audioContext.currentTime : null,
    } : null;
    page.monsters = () => program && program._afterglowMonster ? {
        monster: program._afterglowMonster(), dying: program._afterglowDyingMonster(),
    } : null;

    let defaultPack = null;   // the downloaded default pack, kept for the next start
    let program = null;       // the running program's module
    let waitingPack = null;   // a pack dropped while another played, started once that one has stopped
    let leavingFullscreen = false;

    const queue = [];
    let afterMessages = null;

    function showMessage(heading, text) {
        page.messages.push({ title: heading, text });
        queue.push({ title: heading, text });
        if (box.hidden)
            nextMessage();
    }

    function nextMessage() {
        const message = queue.shift();
        if (!message) {
            box.hidden = true;
            const then = afterMessages;
            afterMessages = null;
            if (then)
                then();
            return;
        }
        boxTitle.textContent = message.title;
        boxText.textContent = message.text;
        box.hidden = false;
        stage.classList.remove("playing");  // the pointer shows over the box
        boxOk.focus();
    }
    boxOk.addEventListener("click", event => {
        event.stopPropagation();
        nextMessage();
    });

    // The canvas counts device pixels, so the picture is sharp at any pixel ratio; the program frames it.
    function fitCanvas() {
        const canvas = document.getElementById("canvas");
        if (still) {
            canvas.width = 640;
            canvas.height = 480;
            return;
        }
        const ratio = window.devicePixelRatio || 1;
        canvas.width = Math.max(1, Math.round(canvas.clientWidth * ratio));
        canvas.height = Math.max(1, Math.round(canvas.clientHeight * ratio));
    }
    window.addEventListener("resize", fitCanvas);

    async function download(url) {
        page.state = "loading";
        loading.hidden = false;
        const response = await fetch(url);
        if (!response.ok)
            throw new Error(`the pack could not be downloaded: ${response.status} ${response.statusText}`);
        const total = Number(response.headers.get("Content-Length")) || 0;
        const reader = response.body.getReader();
        const chunks = [];
        let got = 0;
        for (;;) {
            const { done, value } = await reader.read();
            if (done)
                break;
            chunks.push(value);
            got += value.length;
            progress.value = total ? got / total : 0;
            loadingText.textContent = `loading the pack: ${(got / 1048576).toFixed(1)}` +
                (total ? ` of ${(total / 1048576).toFixed(1)} MB` : " MB");
        }
        const bytes = new Uint8Array(got);
        let at = 0;
        for (const chunk of chunks) {
            bytes.set(chunk, at);
            at += chunk.length;
        }
        loading.hidden = true;
        return bytes;
    }

    function backToTitle() {
        stage.classList.remove("playing");
        page.state = "title";
        if (waitingPack) {
            const bytes = waitingPack;
            waitingPack = null;
            play(bytes);
        }
    }

    function ended(module, status) {
        if (program !== module)
            return;
        program = null;
        page.ended.push(status);
        const audio = module.SDL2 && module.SDL2.audioContext;
        if (audio && audio.state !== "closed")
            audio.close();
        if (document.fullscreenElement) {
            leavingFullscreen = true;
            document.exitFullscreen();
        }
        // After a fatal error the title comes back once its message is read.
        if (!box.hidden)
            afterMessages = backToTitle;
        else
            backToTitle();
    }

    // A new program on a new canvas for every start, so that nothing of an earlier run stays behind.
    async function play(bytes, game = false) {
        if (page.state === "starting" || page.state === "drawing")
            return;  // one start at a time
        if (program) {
            waitingPack = bytes;
            stop();
            return;
        }
        const old = document.getElementById("canvas");
        const canvas = old.cloneNode(false);
        old.replaceWith(canvas);
        if (still)
            stage.classList.add("still");
        page.state = still ? "drawing" : "starting";
        fitCanvas();
        // The start-up decodes every picture before the first frame: the title says so meanwhile.
        loading.hidden = false;
        progress.value = 1;
        loadingText.textContent = "starting";
        await new Promise(resolve => requestAnimationFrame(() => setTimeout(resolve, 0)));
        const args = still ? ["--at", still.at, "--part", still.part] : benchmark ? ["--benchmark"] :
            game ? ["--game"] : [];
        const module = await createAfterglow({
            canvas,
            print: text => console.log(text),
            printErr: text => console.warn(text),
            afterglowMessage: showMessage,
            afterglowEnded: status => ended(module, Number(status)),
            afterglowFrameReady: index => {
                // Read while the drawing is there, then on to the next.
                page.stills[Number(index)] = canvas.toDataURL("image/png");
                setTimeout(() => nextStill(module), 0);
            },
            afterglowBenchmark: report => { page.benchmark = JSON.parse(report); },
        });
        program = module;
        module.FS.writeFile("/data", bytes);
        module.callMain(args);
        loading.hidden = true;
        // Unless the start-up ended it with a message, the demo plays on in its frames.
        if (program === module && !still) {
            stage.classList.add("playing");
            page.state = "playing";
            canvas.focus();
        }
    }

    // After the last still the program ends, and its runtime unwinds out of the call that asked.
    function nextStill(module) {
        try {
            module._afterglowNextStill();
        } catch (error) {
            if (error.name !== "ExitStatus")
                throw error;
        }
    }

    function stop() {
        if (program)
            program._afterglowStop();
    }

    function toggleFullscreen() {
        if (document.fullscreenElement) {
            leavingFullscreen = true;
            document.exitFullscreen();
        } else {
            stage.requestFullscreen().catch(error => showMessage("afterglow", `no full screen: ${error.message}`));
        }
    }

    // Leaving full screen by the browser's own key (Escape) stops the demo, as Escape does in a window.
    document.addEventListener("fullscreenchange", () => {
        if (!document.fullscreenElement && !leavingFullscreen)
            stop();
        leavingFullscreen = false;
        fitCanvas();
    });

    // F11 is the page's; the program takes Escape, as on the desktop.
    window.addEventListener("keydown", event => {
        if (event.key === "F11") {
            event.preventDefault();
            toggleFullscreen();
        }
    }, true);

    async function playDefault(game = false) {
        try {
            if (!defaultPack) {
                defaultPack = await download("data");
                if (page.state !== "loading")
                    return;  // a pack of the viewer's own was started meanwhile
            }
            await play(defaultPack, game);
        } catch (error) {
            loading.hidden = true;
            page.state = "title";
            showMessage("afterglow", error.message);
        }
    }

    title.addEventListener("click", event => {
        if (event.target.closest("button") || page.state !== "title")
            return;  // a start is under way, or a button has its own work
        playDefault();
    });
    document.getElementById("fullscreen").addEventListener("click", toggleFullscreen);
    document.getElementById("own-pack").addEventListener("click", () => packFile.click());
    document.getElementById("game").addEventListener("click", () => {
        if (page.state === "title")
            playDefault(true);
    });

    async function playFile(file) {
        if (file)
            await play(new Uint8Array(await file.arrayBuffer()));
    }
    packFile.addEventListener("change", () => {
        playFile(packFile.files[0]);
        packFile.value = "";
    });
    document.addEventListener("dragover", event => {
        event.preventDefault();
        stage.classList.add("dropping");
    });
    document.addEventListener("dragleave", () => stage.classList.remove("dropping"));
    document.addEventListener("drop", event => {
        event.preventDefault();
        stage.classList.remove("dropping");
        playFile(event.dataTransfer.files[0]);
    });

    if (still || benchmark)
        playDefault();
})();

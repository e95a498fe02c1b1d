// Registers the service worker that keeps the site's files for use without a
// network. It waits until the page has loaded and the program has taken over
// the form (its performance mark "brivana-ready"): the worker's start and its
// download of every file of the site then take nothing from the program's
// start. Where the browser has no service workers (or the page is not served
// over HTTPS or from localhost) the page simply works online only; a failed
// registration changes nothing else either.
"use strict";
if ("serviceWorker" in navigator) {
    const loaded = new Promise((resolve) => {
        if (document.readyState === "complete") {
            resolve();
        } else {
            window.addEventListener("load", resolve, { once: true });
        }
    });
    // A browser that cannot watch for the mark registers at the load event.
    const programReady = new Promise((resolve) => {
        try {
            const observer = new PerformanceObserver((marks) => {
                if (marks.getEntriesByName("brivana-ready").length > 0) {
                    observer.disconnect();
                    resolve();
                }
            });
            observer.observe({ type: "mark", buffered: true });
        } catch {
            resolve();
        }
    });
    Promise.all([loaded, programReady]).then(() =>
        navigator.serviceWorker.register("service-worker.js").catch(() => {})
    );
}

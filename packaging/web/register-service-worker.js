// Registers the service worker that keeps the site's files for use without a
// network. It waits for the page to finish loading, so that it takes nothing
// from the program's start. Where the browser has no service workers (or the
// page is not served over HTTPS or from localhost) the page simply works
// online only; a failed registration changes nothing else either.
"use strict";
if ("serviceWorker" in navigator) {
    const register = () => navigator.serviceWorker.register("service-worker.js").catch(() => {});
    if (document.readyState === "complete") {
        register();
    } else {
        window.addEventListener("load", register);
    }
}

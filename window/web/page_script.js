// The page's side of the browser backend (web_toolkit.cpp): it drives the
// form's elements, turns the browser's events into the program's clicks and
// mouse passes, and gives the two lists the keyboard, mouse and touch use of
// an editable drop-down list (the WAI-ARIA editable combobox with list
// autocomplete). It runs no action of its own: the program decides
// everything a click or a mouse pass does.
'use strict';

// The page says so, instead of staying blank, where WebAssembly is missing.
if (typeof WebAssembly !== 'object' || typeof WebAssembly.instantiate !== 'function') {
    document.getElementById('unsupported').hidden = false;
    throw new Error('WebAssembly is not available');
}

// And where the program cannot start (its WebAssembly file does not arrive,
// say): the program aborts, or the file's download fails unhandled.
function startFailed() {
    if (document.getElementById('Form1').dataset.ready !== 'true') {
        document.getElementById('failed').hidden = false;
    }
}
Module.onAbort = startFailed;
addEventListener('unhandledrejection', startFailed);

var BrivanaPage = (function () {
    const byId = (id) => document.getElementById(id);
    const files = new Map();
    let nextFile = 1;
    let form = null;
    let designWidth = 1;
    let shownCursor = '';

    // The point of a pointer event in design pixels of the form, whatever
    // the form's scale on this screen.
    function designPoint(event) {
        const box = form.getBoundingClientRect();
        const scale = box.width / designWidth;
        return [(event.clientX - box.left) / scale, (event.clientY - box.top) / scale];
    }

    function modifiers(event) {
        return (event.shiftKey ? 1 : 0) | (event.ctrlKey ? 2 : 0) | (event.altKey ? 4 : 0);
    }

    function deliverPointer(event) {
        const [x, y] = designPoint(event);
        _brivana_pointer(x, y, event.buttons, modifiers(event));
    }

    // The lists, the panel and the hidden button are windows of their own in
    // the desktop design: a mouse passing over them reaches nothing below.
    const ownWindow = (target) => target.closest('.list, .panel, .button') !== null;

    function listenForPointer() {
        form.addEventListener('pointermove', (event) => {
            if (event.pointerType === 'mouse' && !ownWindow(event.target)) {
                deliverPointer(event);
            }
        });
        // A finger or a pen passes over the place it touches: a tap on the
        // top band, a list's place included, is a pass over the top band.
        form.addEventListener('pointerdown', (event) => {
            if (event.pointerType !== 'mouse' && event.target.closest('.panel') === null) {
                deliverPointer(event);
            }
        });
    }

    // ---- Editable drop-down lists ---------------------------------------

    class DropDownList {
        constructor(field) {
            this.field = field;
            this.popup = byId(field.getAttribute('aria-controls'));
            this.opener = field.parentElement.querySelector('.opener');
            this.active = -1; // the entry under the keyboard while the popup is open
            field.addEventListener('keydown', (event) => this.onKey(event));
            field.addEventListener('input', () => this.onTyping());
            field.addEventListener('blur', () => this.close());
            this.opener.addEventListener('pointerdown', (event) => {
                event.preventDefault(); // the field keeps the focus
                this.field.focus();
                if (this.isOpen()) {
                    this.close();
                } else {
                    this.open('');
                }
            });
        }

        entries() {
            return Array.from(this.popup.children);
        }

        shownEntries() {
            return this.entries().filter((entry) => !entry.hidden);
        }

        // The entry whose text is exactly the field's, or -1.
        selectedIndex() {
            return this.entries().findIndex((entry) => entry.textContent === this.field.value);
        }

        append(id, text) {
            const entry = document.createElement('li');
            entry.id = id;
            entry.setAttribute('role', 'option');
            entry.setAttribute('aria-selected', 'false');
            entry.textContent = text;
            entry.addEventListener('pointerdown', (event) => event.preventDefault());
            entry.addEventListener('click', () => {
                this.choose(entry);
                this.close();
            });
            this.popup.append(entry);
        }

        show(index, text) {
            this.field.value = text;
            this.markSelected(index);
        }

        markSelected(index) {
            this.entries().forEach((entry, at) =>
                entry.setAttribute('aria-selected', at === index ? 'true' : 'false'));
        }

        choose(entry) {
            this.field.value = entry.textContent;
            this.markSelected(this.entries().indexOf(entry));
        }

        isOpen() {
            return !this.popup.hidden;
        }

        // Opens the popup with the entries that begin with `prefix` (all for
        // an empty one); false when none does.
        open(prefix) {
            const wanted = prefix.toLocaleLowerCase('it');
            let shown = 0;
            for (const entry of this.entries()) {
                entry.hidden = !entry.textContent.toLocaleLowerCase('it').startsWith(wanted);
                shown += entry.hidden ? 0 : 1;
            }
            if (shown === 0) {
                this.close();
                return false;
            }
            this.popup.hidden = false;
            this.field.setAttribute('aria-expanded', 'true');
            this.setActive(prefix === '' ? this.entries()[this.selectedIndex()] : undefined);
            return true;
        }

        close() {
            this.popup.hidden = true;
            this.field.setAttribute('aria-expanded', 'false');
            this.setActive(undefined);
        }

        setActive(entry) {
            for (const other of this.entries()) {
                other.classList.toggle('active', other === entry);
            }
            if (entry) {
                this.field.setAttribute('aria-activedescendant', entry.id);
                entry.scrollIntoView({block: 'nearest'});
            } else {
                this.field.removeAttribute('aria-activedescendant');
            }
        }

        // Up and Down step through the entries, as in a desktop list: in the
        // open popup among the entries it shows, otherwise among all of them.
        step(by) {
            const entries = this.isOpen() ? this.shownEntries() : this.entries();
            const current = entries.findIndex((entry) =>
                this.isOpen() ? entry.classList.contains('active')
                              : entry.textContent === this.field.value);
            const next = current < 0 ? (by > 0 ? 0 : entries.length - 1)
                                     : Math.min(Math.max(current + by, 0), entries.length - 1);
            if (entries[next]) {
                this.choose(entries[next]);
                if (this.isOpen()) {
                    this.setActive(entries[next]);
                }
            }
        }

        onKey(event) {
            const vertical = event.key === 'ArrowDown' || event.key === 'ArrowUp';
            if ((vertical && event.altKey) || event.key === 'F4') {
                if (this.isOpen()) {
                    this.close();
                } else {
                    this.open('');
                }
            } else if (vertical) {
                this.step(event.key === 'ArrowDown' ? 1 : -1);
            } else if (event.key === 'PageDown' || event.key === 'PageUp') {
                this.step(event.key === 'PageDown' ? 8 : -8);
            } else if ((event.key === 'Enter' || event.key === 'Escape') && this.isOpen()) {
                this.close();
            } else {
                return;
            }
            event.preventDefault();
        }

        onTyping() {
            this.markSelected(this.selectedIndex());
            if (this.field.value === '' || !this.open(this.field.value)) {
                this.close();
            }
        }
    }

    const lists = new Map();

    // ---- The modal message box ------------------------------------------

    function messageBox(text, title) {
        const box = byId('messageBox');
        byId('messageBox-title').textContent = title;
        byId('messageBox-text').textContent = text;
        box.returnValue = '';
        return new Promise((resolve) => {
            box.addEventListener('close', () => resolve(box.returnValue === 'ok' ? 1 : 0),
                                 {once: true});
            box.showModal();
            byId('messageBox-ok').focus();
        });
    }

    function listenToMessageBox() {
        const box = byId('messageBox');
        const cancel = byId('messageBox-cancel');
        byId('messageBox-ok').addEventListener('click', () => box.close('ok'));
        cancel.addEventListener('click', () => box.close('cancel'));
        // As a desktop message box, it keeps the focus while it is open (a
        // click on the page behind does not take it away), and Enter presses
        // its default button OK unless the focus is on Annulla; a key sent
        // to an element behind it does nothing.
        document.addEventListener('mousedown', (event) => {
            if (box.open && !box.contains(event.target)) {
                event.preventDefault();
            }
        });
        document.addEventListener('keydown', (event) => {
            const forTheBox = box.contains(event.target) || event.target === document.body;
            if (box.open && forTheBox && event.key === 'Enter' && event.target !== cancel) {
                event.preventDefault();
                box.close('ok');
            }
        });
    }

    // ---- What the program calls -----------------------------------------

    return {
        takeOver(width) {
            form = byId('Form1');
            designWidth = width;
            for (const field of form.querySelectorAll('[role="combobox"]')) {
                lists.set(field.id, new DropDownList(field));
            }
            listenForPointer();
            listenToMessageBox();
        },
        ready() {
            form.dataset.ready = 'true';
            performance.mark('brivana-ready');
            // The focus starts in the first list, as in the desktop window;
            // not on a touch screen, where it would bring up the keyboard.
            const first = form.querySelector('[role="combobox"]');
            if (first && !matchMedia('(pointer: coarse)').matches &&
                document.activeElement === document.body) {
                first.focus({preventScroll: true});
            }
        },
        listenForClicks(id, element) {
            byId(id).addEventListener('click', () => _brivana_click(element));
        },
        appendEntry(list, entryId, text) {
            lists.get(list).append(entryId, text);
        },
        showEntry(list, index, text) {
            lists.get(list).show(index, text);
        },
        fieldText(id) {
            return byId(id).value;
        },
        focus(id) {
            byId(id).focus();
        },
        setText(id, text) {
            byId(id).textContent = text;
        },
        setVisible(id, visible) {
            byId(id).hidden = !visible;
        },
        makeFile(bytes, type) {
            const file = nextFile++;
            files.set(file, URL.createObjectURL(new Blob([bytes], {type})));
            return file;
        },
        dropFile(file) {
            URL.revokeObjectURL(files.get(file));
            files.delete(file);
        },
        showPicture(area, file, name) {
            const picture = new Image();
            picture.alt = name;
            picture.draggable = false;
            picture.src = files.get(file);
            byId(area).replaceChildren(picture);
        },
        clearPicture(area) {
            byId(area).replaceChildren();
        },
        setCursor(file, hotspotX, hotspotY) {
            const cursor = `url("${files.get(file)}") ${hotspotX} ${hotspotY}, pointer`;
            if (shownCursor !== cursor) {
                form.style.cursor = shownCursor = cursor;
            }
        },
        resetCursor() {
            form.style.cursor = shownCursor = '';
        },
        messageBox,
    };
})();

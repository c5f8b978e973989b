// The editor: CodeMirror 6 through its public API, with undo and redo, find and replace, word
// wrap, the caret's line and column, the program's length limit and a read-only mode.
import { Compartment, EditorState } from "@codemirror/state";
import { EditorView, keymap, lineNumbers, highlightActiveLine, drawSelection } from "@codemirror/view";
import { defaultKeymap, history, historyKeymap, indentWithTab } from "@codemirror/commands";
import { search, searchKeymap, openSearchPanel, highlightSelectionMatches } from "@codemirror/search";

// The program's limit (notelimit.h): characters, a line break counting as one, as in its editor.
export const notelimit = 4194304;

export class Editor {
  // changed(modified) follows the unsaved mark; moved(line, column) the caret; refused() a change
  // the limit turned down.
  constructor(parent, { changed, moved, refused, phrases }) {
    this.wrap = new Compartment();
    this.lock = new Compartment();
    this.words = new Compartment();
    this.changed = changed;
    this.modified = false;
    this.wrapping = true;
    const self = this;
    this.extensions = [
      lineNumbers(),
      history(),
      drawSelection(),
      highlightActiveLine(),
      highlightSelectionMatches(),
      search({ top: true }),
      keymap.of([...defaultKeymap, ...historyKeymap, ...searchKeymap, indentWithTab]),
      this.words.of(EditorState.phrases.of(phrases || {})),
      EditorState.transactionFilter.of((tr) => {
        if (tr.docChanged && tr.newDoc.length > notelimit) {
          refused();
          return [];
        }
        return tr;
      }),
      EditorView.updateListener.of((update) => {
        if (update.docChanged && !self.modified) {
          self.modified = true;
          changed(true);
        }
        if (update.docChanged || update.selectionSet) {
          const head = update.state.selection.main.head;
          const line = update.state.doc.lineAt(head);
          moved(line.number, head - line.from + 1);
        }
      }),
      EditorView.contentAttributes.of({ id: "note", "aria-label": "note" }),
    ];
    this.view = new EditorView({ state: this.fresh("", false), parent });
  }

  // A new text: no undo history, the caret at the start, unmodified.
  load(text, readonly) {
    this.view.setState(this.fresh(text, readonly));
    this.setmodified(false);
  }

  // A state made with the wrap and the read-only mode it needs: reconfiguring it afterwards
  // costs a large note a second pass over its lines before the first frame.
  fresh(text, readonly) {
    return EditorState.create({ doc: text, extensions: [...this.extensions,
      this.wrap.of(this.wrapping ? EditorView.lineWrapping : []),
      this.lock.of(EditorState.readOnly.of(readonly))] });
  }

  text() {
    return this.view.state.doc.toString();
  }

  setmodified(on) {
    this.modified = on;
    this.changed(on);
  }

  setwrap(on) {
    this.wrapping = on;
    this.view.dispatch({ effects: this.wrap.reconfigure(on ? EditorView.lineWrapping : []) });
  }

  setphrases(phrases) {
    this.view.dispatch({ effects: this.words.reconfigure(EditorState.phrases.of(phrases)) });
  }

  find() {
    openSearchPanel(this.view);
  }

  focus() {
    this.view.focus();
  }
}

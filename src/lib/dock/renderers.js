// The two parts the docking library asks for per panel: the body, in which the widget of the
// panel is mounted, and the tab. Both are registered under the component name "widget"; the
// panel id is the widget id.
import { mount, unmount } from 'svelte';
import WidgetBody from './WidgetBody.svelte';
import WidgetTab from './WidgetTab.svelte';
import {
  registerPlaceholder,
  unregisterPlaceholder,
  setPlaceholderVisible,
  scheduleApply,
} from './placement.js';

export class WidgetBodyRenderer {
  constructor() {
    this.element = document.createElement('div');
    this.element.className = 'dv-widget-body';
    this.component = null;
    this.subscriptions = [];
    this.id = null;
  }

  init(params) {
    this.id = params.api.id;
    this.component = mount(WidgetBody, { target: this.element, props: { id: this.id } });
    registerPlaceholder(this.id, this.element);
    this.subscriptions.push(
      params.api.onDidVisibilityChange((event) => setPlaceholderVisible(this.id, event.isVisible)),
      params.api.onDidDimensionsChange(() => scheduleApply()),
    );
    setPlaceholderVisible(this.id, params.api.isVisible);
  }

  dispose() {
    for (const subscription of this.subscriptions) subscription.dispose();
    this.subscriptions = [];
    if (this.id !== null) unregisterPlaceholder(this.id);
    if (this.component) unmount(this.component);
    this.component = null;
  }
}

export class WidgetTabRenderer {
  constructor() {
    this.element = document.createElement('div');
    this.element.className = 'dv-default-tab';
    this.component = null;
  }

  init(params) {
    this.component = mount(WidgetTab, { target: this.element, props: { id: params.api.id } });
  }

  dispose() {
    if (this.component) unmount(this.component);
    this.component = null;
  }
}

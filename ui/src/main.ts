import './assets/themes.css';
import './assets/base.css';
import { mount } from 'svelte';
import App from './App.svelte';
import { launchMark } from './lib/state/marks';

launchMark('bundle-run');

mount(App, { target: document.getElementById('app')! });
launchMark('mounted');

// The form of each widget kind in the configuration drawer.
import HtmlForm from './HtmlForm.svelte';
import RssForm from './RssForm.svelte';
import VideoForm from './VideoForm.svelte';
import WeatherForm from './WeatherForm.svelte';
import NewsForm from './NewsForm.svelte';
import ClockForm from './ClockForm.svelte';
import LevelmeterForm from './LevelmeterForm.svelte';
import NotesForm from './NotesForm.svelte';
import FileForm from './FileForm.svelte';

export const kindForms = {
  html: HtmlForm,
  rss: RssForm,
  video: VideoForm,
  weather: WeatherForm,
  news: NewsForm,
  clock: ClockForm,
  levelmeter: LevelmeterForm,
  notes: NotesForm,
  file: FileForm,
};

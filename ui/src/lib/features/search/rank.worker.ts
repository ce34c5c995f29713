// Quick open's ranking on its own thread: a keystroke that scans every path of a large listing never
// holds up the page's typing or painting.
import { RankService, type RankRequest } from './ranking';

const service = new RankService();

self.onmessage = (e: MessageEvent<RankRequest>) => {
  const answer = service.handle(e.data, (work) => setTimeout(work, 0));
  if (answer) self.postMessage(answer);
};

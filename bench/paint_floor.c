/* The yardstick of the CPU benchmarks: the least that WebKitGTK spends to put a changed picture on
 * the screen. One 1920 × 1080 window with one web view, without compositing as the dashboard draws,
 * shows a page on which one pixel changes after the pattern of a widget; nothing else moves.
 *   velmorant-paint-floor PATTERN
 * still   nothing changes
 * clock   once a second, fading in over 0.12 s as a clock's second dot does
 * meter   25 times a second, as a level meter's frames come on a running input
 * ticker  every animation frame, as the headline ticker moves
 * band    not one pixel but the ticker's own picture: a 1280-px band of headlines at the medium
 *         size, its row one line tall, moved by one animation of the engine in whole-pixel steps
 *         at 80 px/s, the least the engine spends on that picture
 * face    not one pixel but the clock's own picture, as large as a clock alone on the wall: its
 *         ring of 60 second dots and 12 hour dots, weekday, time and date, the time written and
 *         the dots lit (fading over 0.12 s) once a second by a bare script
 */
#include <gtk/gtk.h>
#include <string.h>
#include <webkit2/webkit2.h>

static const char *HEAD =
    "<!doctype html><html><head><meta charset=\"utf-8\"><style>body{margin:0;background:#202020}"
    "#p{position:absolute;left:100px;top:100px;width:1px;height:1px;background:#888;opacity:.4}"
    "#p.lit{background:#3b82f6;opacity:1}#p.fade{transition:background-color .12s,opacity .12s}</style></head>"
    "<body><div id=\"p\"></div><script>const p=document.getElementById('p');";

static const char *pattern_script(const char *pattern) {
  if (strcmp(pattern, "clock") == 0)
    return "p.className='fade';setInterval(()=>p.classList.toggle('lit'),1000);";
  if (strcmp(pattern, "meter") == 0) return "setInterval(()=>p.classList.toggle('lit'),40);";
  if (strcmp(pattern, "ticker") == 0)
    return "let x=0;const step=()=>{x=1-x;p.style.left=(100+x)+'px';requestAnimationFrame(step)};"
           "requestAnimationFrame(step);";
  if (strcmp(pattern, "band") == 0)
    return "p.remove();const band=document.createElement('div');"
           "band.style.cssText='position:absolute;left:0;bottom:0;width:1280px;height:40px;box-sizing:border-box;"
           "overflow:hidden;font-size:17px;line-height:38px;font-family:sans-serif;white-space:nowrap;"
           "background:#111827;color:#f9fafb;border-top:1px solid #0008;border-bottom:1px solid #0008';"
           "const row=document.createElement('span');row.style.cssText='display:inline-flex;line-height:normal';"
           "const titles=['Harbour lights return','Night trains are back','A quiet winter market',"
           "'Bridge repairs end early','Museum opens its new wing','Storm warning for the coast'];"
           "for(let copy=0;copy<2;copy++)for(const t of titles)row.insertAdjacentHTML('beforeend',"
           "'<span style=\"padding:0 .5em\">'+t+'<span style=\"margin-left:1em;color:#f9fafb80\">\u2022</span></span>');"
           "band.appendChild(row);document.body.appendChild(band);"
           "const cycle=Math.ceil(row.getBoundingClientRect().width/2);"
           "row.animate([{transform:'translateX(0)'},{transform:'translateX('+(-cycle)+'px)'}],"
           "{duration:cycle/80*1000,iterations:Infinity,easing:'steps('+cycle+')'});";
  if (strcmp(pattern, "face") == 0)
    return "p.remove();document.head.insertAdjacentHTML('beforeend','<style>"
           ".d{fill:#888;opacity:.4;transition:fill .12s,opacity .12s}.d.l{fill:#3b82f6;opacity:1}"
           "text{text-anchor:middle;fill:#aaa;font-family:sans-serif}"
           ".t{fill:#eee;font-family:monospace;font-size:13.5px;font-weight:800}</style>');"
           "const ns='http://www.w3.org/2000/svg';const svg=document.createElementNS(ns,'svg');"
           "svg.setAttribute('viewBox','-4 -4 108 108');"
           "svg.style.cssText='position:absolute;left:480px;top:70px;width:960px;height:960px';"
           "const dots=[];for(const[r,n]of[[46,60],[41.5,12]])for(let k=0;k<n;k++){const i=k*60/n,a=i*Math.PI/30;"
           "const c=document.createElementNS(ns,'circle');c.setAttribute('class','d');c.setAttribute('r','1.55');"
           "c.setAttribute('cx',50+r*Math.sin(a));c.setAttribute('cy',50-r*Math.cos(a));c.i=i;dots.push(c);svg.appendChild(c)}"
           "const text=(y,size,cls)=>{const t=document.createElementNS(ns,'text');t.setAttribute('x','50');"
           "t.setAttribute('y',y);if(size)t.setAttribute('font-size',size);if(cls)t.setAttribute('class',cls);"
           "svg.appendChild(t);return t};"
           "const weekday=text(28,5.2),time=text(48.5,0,'t'),date=text(65,4.8);document.body.appendChild(svg);"
           "const show=()=>{const d=new Date(),s=d.getSeconds();for(const c of dots)c.classList.toggle('l',c.i<=s);"
           "time.textContent=d.toLocaleTimeString();weekday.textContent=d.toLocaleDateString(undefined,{weekday:'long'});"
           "date.textContent=d.toLocaleDateString(undefined,{day:'numeric',month:'long',year:'numeric'})};"
           "show();setInterval(show,1000);";
  if (strcmp(pattern, "still") == 0) return "";
  return NULL;
}

int main(int argc, char **argv) {
  const char *script = argc == 2 ? pattern_script(argv[1]) : NULL;
  if (!script) {
    g_printerr("usage: velmorant-paint-floor still|clock|meter|ticker|band|face\n");
    return 2;
  }
  gtk_init(&argc, &argv);
  GtkWidget *window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 1920, 1080);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
  WebKitSettings *settings = webkit_settings_new();
  webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  GtkWidget *view = webkit_web_view_new_with_settings(settings);
  gtk_container_add(GTK_CONTAINER(window), view);
  gchar *page = g_strconcat(HEAD, script, "</script></body></html>", NULL);
  webkit_web_view_load_html(WEBKIT_WEB_VIEW(view), page, NULL);
  g_free(page);
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}

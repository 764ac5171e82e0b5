// The viewer of layrender-picture OUT.html: shows the layout's glTF file held in the page, from
// the camera that layrender-picture would place for the same --azimuth, --elevation and --zoom,
// and gives that command line. Drag to orbit, the wheel to zoom, shift-drag or the right button
// to pan; a box per layer shows or hides it.
import * as THREE from 'three';
import { GLTFLoader } from 'three/addons/loaders/GLTFLoader.js';
import { MeshoptDecoder } from 'three/addons/libs/meshopt_decoder.module.js';
import { RoomEnvironment } from 'three/addons/environments/RoomEnvironment.js';

const data = JSON.parse(document.getElementById('layrender-data').textContent);
const glb = Uint8Array.from(atob(document.getElementById('layrender-layout').textContent.trim()),
                            (c) => c.charCodeAt(0));

// --- The picture's camera, as scene/picture_view.cc places it (layout space: x, y, h up) ---

const radians = (d) => (d * Math.PI) / 180;
const dot = (a, b) => a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
const add = (a, b) => [a[0] + b[0], a[1] + b[1], a[2] + b[2]];
const sub = (a, b) => [a[0] - b[0], a[1] - b[1], a[2] - b[2]];
const mul = (s, a) => [s * a[0], s * a[1], s * a[2]];
const cross = (a, b) => [a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]];
const unit = (a) => mul(1 / Math.sqrt(dot(a, a)), a);
const kFill = 0.9;

const frame = data.frame;
const thickness = 0.02 * Math.max(frame.xmax - frame.xmin, frame.ymax - frame.ymin, frame.top - frame.bottom, 1e-3);

function cornersOf() {
  const margin = frame.ground ? 0 : thickness;
  const low = Math.min(frame.bottom, -margin);
  const corners = [];
  for (const x of [frame.xmin - margin, frame.xmax + margin])
    for (const y of [frame.ymin - margin, frame.ymax + margin])
      for (const h of [low, frame.top]) corners.push([x, y, h]);
  return corners;
}

function fieldOf(aspect) {
  const narrow = Math.tan(radians(20));
  if (aspect >= 1) {
    const across = Math.min(narrow * aspect, narrow * (16 / 9));
    return { x: across, y: across / aspect };
  }
  return { x: narrow * aspect, y: narrow };
}

function basisOf(azimuth, elevation) {
  const a = radians(azimuth);
  const e = radians(Math.min(89, Math.max(-89, elevation)));
  const toCamera = [Math.cos(e) * Math.cos(a), Math.cos(e) * Math.sin(a), Math.sin(e)];
  const forward = mul(-1, toCamera);
  const right = unit(cross(forward, [0, 0, 1]));
  return { forward, right, up: cross(right, forward) };
}

function fitAxis(corners, centre, axis, forward, t) {
  let high = -Infinity, low = Infinity;
  for (const c of corners) {
    const across = dot(sub(c, centre), axis);
    const depth = dot(sub(c, centre), forward);
    high = Math.max(high, across - t * depth);
    low = Math.min(low, across + t * depth);
  }
  return { distance: (high - low) / (2 * t), shift: (high + low) / 2 };
}

function centringShift(corners, centre, axis, forward, distance, start, size) {
  const balance = (shift) => {
    let high = -Infinity, low = Infinity;
    for (const c of corners) {
      const p = (dot(sub(c, centre), axis) - shift) / (dot(sub(c, centre), forward) + distance);
      high = Math.max(high, p);
      low = Math.min(low, p);
    }
    return high + low;
  };
  let below = start - size, above = start + size;
  for (let i = 0; i < 100; ++i) {
    const middle = (below + above) / 2;
    if (balance(middle) > 0) below = middle; else above = middle;
  }
  return (below + above) / 2;
}

// The camera of layrender-picture for this view: its place, axes and field.
function pictureCamera(azimuth, elevation, aspect) {
  const corners = cornersOf();
  const centre = [(frame.xmin + frame.xmax) / 2, (frame.ymin + frame.ymax) / 2, (frame.bottom + frame.top) / 2];
  const size = Math.max(frame.xmax - frame.xmin, frame.ymax - frame.ymin, frame.top - frame.bottom, 1e-3);
  const field = fieldOf(aspect);
  const b = basisOf(azimuth, elevation);
  const x = fitAxis(corners, centre, b.right, b.forward, kFill * field.x);
  const y = fitAxis(corners, centre, b.up, b.forward, kFill * field.y);
  let nearest = 0;
  for (const c of corners) nearest = Math.max(nearest, -dot(sub(c, centre), b.forward));
  const distance = Math.max(x.distance, y.distance, nearest * 1.01);
  const across = centringShift(corners, centre, b.right, b.forward, distance, x.shift, size);
  const upwards = centringShift(corners, centre, b.up, b.forward, distance, y.shift, size);
  const location = add(add(add(centre, mul(across, b.right)), mul(upwards, b.up)), mul(-distance, b.forward));
  return { location, basis: b, field, distance, size };
}

// --- The scene ---

const m = data.metresPerUserUnit;
const toWorld = (p) => new THREE.Vector3(p[0] * m, p[2] * m, -p[1] * m);

const renderer = new THREE.WebGLRenderer({ antialias: true, preserveDrawingBuffer: true });
renderer.setPixelRatio(window.devicePixelRatio || 1);
document.body.appendChild(renderer.domElement);
const scene = new THREE.Scene();
scene.background = new THREE.Color(0.10, 0.11, 0.14);
// A room for the metals to reflect: without one a metal is black where no light shines back.
scene.environment = new THREE.PMREMGenerator(renderer).fromScene(new RoomEnvironment(), 0.04).texture;
scene.environmentIntensity = 0.6;
const camera = new THREE.PerspectiveCamera(40, 1, 1, 2);
scene.add(new THREE.AmbientLight(0xffffff, 0.4));
const key = new THREE.DirectionalLight(0xfffaf0, 1.6);
const fill = new THREE.DirectionalLight(0xffffff, 0.5);
const high = new THREE.DirectionalLight(0xffffff, 0.4);
scene.add(key, fill, high, key.target, fill.target, high.target);

// The substrate, as the picture lays it under the layers.
{
  const g = frame.ground || { xmin: frame.xmin - thickness, xmax: frame.xmax + thickness,
                              ymin: frame.ymin - thickness, ymax: frame.ymax + thickness };
  const top = Math.min(frame.bottom, 0);
  const box = new THREE.Mesh(
    new THREE.BoxGeometry((g.xmax - g.xmin) * m, (top + thickness) * m, (g.ymax - g.ymin) * m),
    new THREE.MeshStandardMaterial({ color: new THREE.Color(0.24, 0.25, 0.28), roughness: 0.9 }));
  box.position.copy(toWorld([(g.xmin + g.xmax) / 2, (g.ymin + g.ymax) / 2, (top - thickness) / 2]));
  box.name = 'substrate';
  scene.add(box);
}

const view = { azimuth: data.azimuth, elevation: data.elevation, zoom: data.zoom, panX: 0, panY: 0 };
const layers = new Map();  // material name -> materials

// The picture's shape, as large as the window holds, centred in it.
function place() {
  const aspect = data.aspect;
  const width = Math.max(1, Math.round(Math.min(window.innerWidth, window.innerHeight * aspect)));
  const height = Math.max(1, Math.round(width / aspect));
  renderer.setSize(width, height, false);
  const style = renderer.domElement.style;
  style.width = width + 'px';
  style.height = height + 'px';
  style.left = Math.floor((window.innerWidth - width) / 2) + 'px';
  style.top = Math.floor((window.innerHeight - height) / 2) + 'px';
  const c = pictureCamera(view.azimuth, view.elevation, aspect);
  const b = c.basis;
  const panned = add(c.location, add(mul(view.panX * c.size, b.right), mul(view.panY * c.size, b.up)));
  camera.position.copy(toWorld(panned));
  camera.up.copy(toWorld(b.up).multiplyScalar(1 / m));
  camera.lookAt(toWorld(add(panned, b.forward)));
  camera.fov = (2 * Math.atan(c.field.y / view.zoom) * 180) / Math.PI;
  camera.aspect = aspect;
  camera.near = Math.max(c.distance * 1e-3, c.distance - 4 * c.size) * m;
  camera.far = (c.distance + 8 * c.size) * m;
  camera.updateProjectionMatrix();
  const centre = [(frame.xmin + frame.xmax) / 2, (frame.ymin + frame.ymax) / 2, 0];
  const back = mul(-1, b.forward);
  const reach = 4 * c.size;
  const light = (l, d) => {
    l.position.copy(toWorld(add(centre, mul(reach, unit(d)))));
    l.target.position.copy(toWorld(centre));
  };
  light(key, add(add(back, mul(-0.8, b.right)), [0, 0, 1.2]));
  light(fill, add(add(back, mul(0.9, b.right)), [0, 0, 0.4]));
  light(high, [0, 0, 1]);
  document.getElementById('command').textContent = commandLine();
  document.getElementById('panned').hidden = view.panX === 0 && view.panY === 0;
}

function round(value, digits) {
  const text = value.toFixed(digits);
  return text.includes('.') ? text.replace(/0+$/, '').replace(/\.$/, '') : text;
}

function commandLine() {
  const azimuth = ((view.azimuth % 360) + 360) % 360;
  return `${data.command} --azimuth ${round(azimuth, 1)} --elevation ${round(view.elevation, 1)} ` +
         `--zoom ${round(view.zoom, 2)}`;
}

let drawn = false;
function draw() {
  if (drawn) return;
  drawn = true;
  requestAnimationFrame(() => {
    drawn = false;
    place();
    renderer.render(scene, camera);
  });
}

// --- Controls ---

const canvas = renderer.domElement;
let drag = null;
canvas.addEventListener('contextmenu', (e) => e.preventDefault());
canvas.addEventListener('pointerdown', (e) => {
  drag = { x: e.clientX, y: e.clientY, pan: e.button === 2 || e.shiftKey };
  canvas.setPointerCapture(e.pointerId);
});
canvas.addEventListener('pointermove', (e) => {
  if (!drag) return;
  const dx = e.clientX - drag.x, dy = e.clientY - drag.y;
  drag.x = e.clientX;
  drag.y = e.clientY;
  if (drag.pan) {
    const scale = 1.2 / (view.zoom * renderer.domElement.clientHeight);
    view.panX -= dx * scale;
    view.panY += dy * scale;
  } else {
    view.azimuth -= dx * 0.3;
    view.elevation = Math.min(90, Math.max(-89, view.elevation + dy * 0.3));
  }
  draw();
});
canvas.addEventListener('pointerup', () => { drag = null; });
canvas.addEventListener('wheel', (e) => {
  e.preventDefault();
  view.zoom = Math.min(1000, Math.max(0.2, view.zoom * Math.pow(1.0015, -e.deltaY)));
  draw();
}, { passive: false });
window.addEventListener('resize', draw);
document.getElementById('reset').addEventListener('click', () => {
  Object.assign(view, { azimuth: data.azimuth, elevation: data.elevation, zoom: data.zoom, panX: 0, panY: 0 });
  draw();
});
document.getElementById('top').addEventListener('click', () => {
  Object.assign(view, { azimuth: 270, elevation: 90, panX: 0, panY: 0 });
  draw();
});
document.getElementById('copy').addEventListener('click', () => {
  navigator.clipboard?.writeText(commandLine());
});

function setLayer(name, shown) {
  for (const material of layers.get(name) || []) material.visible = shown;
  const box = document.querySelector(`input[data-layer="${CSS.escape(name)}"]`);
  if (box) box.checked = shown;
  draw();
}

// --- The layout ---

// The page's geometry is compressed (EXT_meshopt_compression); the decoder is in the page.
new GLTFLoader().setMeshoptDecoder(MeshoptDecoder).parse(glb.buffer, '', (gltf) => {
  scene.add(gltf.scene);
  gltf.scene.traverse((object) => {
    if (!object.isMesh) return;
    for (const material of [object.material].flat()) {
      if (!layers.has(material.name)) layers.set(material.name, new Set());
      layers.get(material.name).add(material);
    }
  });
  const list = document.getElementById('layers');
  for (const [name, materials] of layers) {
    const label = document.createElement('label');
    const box = document.createElement('input');
    box.type = 'checkbox';
    box.checked = true;
    box.dataset.layer = name;
    box.addEventListener('change', () => setLayer(name, box.checked));
    const swatch = document.createElement('span');
    swatch.className = 'swatch';
    swatch.style.background = '#' + [...materials][0].color.getHexString();
    label.append(box, swatch, document.createTextNode(name));
    list.appendChild(label);
  }
  draw();
  requestAnimationFrame(() => requestAnimationFrame(() => { window.layrender.ready = true; }));
}, (error) => {
  document.getElementById('command').textContent = 'The layout could not be read: ' + error;
});

// For scripts that drive the page (the tests): its layers, its view and its command line.
window.layrender = {
  ready: false,
  layers: () => [...layers.keys()],
  setLayer,
  setView(azimuth, elevation, zoom) {
    Object.assign(view, { azimuth, elevation, zoom, panX: 0, panY: 0 });
    draw();
  },
  hidePanel(hidden = true) {
    document.getElementById('panel').hidden = hidden;
  },
  commandLine,
};

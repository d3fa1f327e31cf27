/*
 * Draws a frame with OpenGL 3.3 or ES 3.0 into an offscreen target and then shows it in the
 * window. init builds the programs and buffers and needs a current context. After that a frame
 * runs from beginFrame through the background, the scene, the world quads and the UI to endFrame,
 * which resolves the samples and presents the result. The draw calls share one set of GL state, so
 * each sets what it depends on and turns depth writes back on when done. Textures are passed
 * around as indices into a table, not as GL names.
 */
#include "platform/window/gl_renderer.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <unordered_map>

namespace cf {
namespace {

/// Makes and binds a vertex array with its own vertex and index buffers.
void makeVertexArray(GLuint& vao, GLuint& vbo, GLuint& ibo) {
  // The vertex array must be bound before the index buffer, because it records that binding. The
  // vertex buffer is not recorded here; it is left bound so that the floatAttribute calls that
  // follow pick it up.
  glGenVertexArrays(1, &vao);
  glBindVertexArray(vao);
  glGenBuffers(1, &vbo);
  glGenBuffers(1, &ibo);
  glBindBuffer(GL_ARRAY_BUFFER, vbo);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo);
}

/// Enables attribute `index`: `count` floats at `offset` bytes in a vertex of `stride` bytes.
void floatAttribute(GLuint index, GLint count, std::size_t stride, std::size_t offset) {
  // The pointer call ties the attribute to whichever array buffer is bound now, so the right
  // vertex buffer must be bound first.
  glEnableVertexAttribArray(index);
  glVertexAttribPointer(index, count, GL_FLOAT, GL_FALSE, static_cast<GLsizei>(stride),
                        reinterpret_cast<void*>(offset));
}

// GLSL shared by ES 3.0 and GL 3.3: only the first lines differ.
// Light: a key light, an ambient term and a soft rim that lifts the outline off the background,
// all per pixel. The lit colour keeps the material's hue: the key light and ambient add up to
// about one on a face turned to the light, so the game's colours stay the ones a player learns.
const char* kShadeFunction = R"(
uniform vec3 uAmbient;
uniform vec3 uLightColor;
uniform vec3 uToLight;
uniform vec3 uRimColor;
uniform float uGloss;
vec3 shade(vec3 base, vec3 n, vec3 toEye) {
  float key = max(dot(n, uToLight), 0.0);
  float facing = max(dot(n, toEye), 0.0);
  float rim = pow(1.0 - facing, 3.0);
  vec3 h = normalize(uToLight + toEye);
  float highlight = uGloss * pow(max(dot(n, h), 0.0), 40.0);
  return base * (uAmbient + uLightColor * key) + uRimColor * rim + vec3(highlight);
}
)";

// Attributes 2 to 4 are the first three rows of the instance's matrix. With w = 1 the dot product
// adds the translation: row (2, 0, 0, 5) and position (1, 0, 0) give 2 + 5 = 7.
const char* kMeshVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aRow0;
layout(location = 3) in vec4 aRow1;
layout(location = 4) in vec4 aRow2;
uniform mat4 uViewProjection;
out vec3 vWorld;
out vec3 vNormal;
void main() {
  vec4 p = vec4(aPosition, 1.0);
  vWorld = vec3(dot(aRow0, p), dot(aRow1, p), dot(aRow2, p));
  // Right for rotations and uniform scales; close enough for the boxes' axis normals too.
  vNormal = vec3(dot(aRow0.xyz, aNormal), dot(aRow1.xyz, aNormal), dot(aRow2.xyz, aNormal));
  gl_Position = uViewProjection * vec4(vWorld, 1.0);
}
)";

// The fog factor grows linearly between start and end: for a range of 10 to 30, a distance of 20
// gives 0.5. The lower limit on the span avoids a division by zero when start equals end.
const char* kFogFunction = R"(
uniform vec4 uFog;       // rgb: colour, a: 1 when on
uniform vec2 uFogRange;  // start, end in world units
vec3 applyFog(vec3 c, float d) {
  float span = max(uFogRange.y - uFogRange.x, 1e-4);
  float f = uFog.a * clamp((d - uFogRange.x) / span, 0.0, 1.0);
  return mix(c, uFog.rgb, f);
}
)";

// The normal is normalised again because interpolation and instance scale change its length.
// Emission is added after the lighting, so it shows on unlit and shadowed surfaces alike, and the
// fog then covers both.
const char* kMeshFragment = R"(
in vec3 vWorld;
in vec3 vNormal;
uniform vec3 uEye;
uniform vec4 uColor;
uniform vec4 uTint;
uniform vec3 uEmission;
uniform int uLit;
out vec4 fragColor;
void main() {
  vec4 base = uColor * uTint;
  vec3 c = base.rgb;
  if (uLit == 1) c = shade(c, normalize(vNormal), normalize(uEye - vWorld));
  fragColor = vec4(applyFog(c + uEmission, distance(vWorld, uEye)), base.a);
}
)";

// A ball as one camera-facing quad: the quad spans exactly the sphere's silhouette (the
// cross-section of its view cone through the centre), and the fragment shader casts the eye
// ray at the sphere for the normal and the depth. Two triangles a ball instead of a mesh's
// 48, and a round outline at every size.
const char* kImpostorVertex = R"(
layout(location = 0) in vec2 aCorner;
layout(location = 2) in vec4 aRow0;
layout(location = 3) in vec4 aRow1;
layout(location = 4) in vec4 aRow2;
uniform mat4 uViewProjection;
uniform vec3 uEye;
uniform vec3 uCameraUp;
out vec3 vWorld;
flat out vec3 vCenter;
flat out float vRadius;
void main() {
  vec3 center = vec3(aRow0.w, aRow1.w, aRow2.w);
  // The unit-diameter sphere scaled by the largest axis of the transform.
  float radius = 0.5 * max(length(vec3(aRow0.x, aRow1.x, aRow2.x)),
                           max(length(vec3(aRow0.y, aRow1.y, aRow2.y)),
                               length(vec3(aRow0.z, aRow1.z, aRow2.z))));
  vec3 axis = center - uEye;
  float d = length(axis);
  vCenter = center;
  vRadius = radius;
  if (d <= radius * 1.001) {  // the eye inside the ball: draw nothing
    vWorld = center;
    gl_Position = vec4(2.0, 2.0, 2.0, 1.0);
    return;
  }
  vec3 w = axis / d;
  vec3 u = normalize(cross(uCameraUp, w));
  vec3 v = cross(w, u);
  float half_ = radius * d / sqrt(d * d - radius * radius);
  vWorld = center + (u * aCorner.x + v * aCorner.y) * half_;
  gl_Position = uViewProjection * vec4(vWorld, 1.0);
}
)";

// The ray is tested by its closest distance to the centre, then followed to the near side of the
// sphere. With the eye 5 units from the centre, a radius of 1 and a central ray, b is -5, miss is
// 0 and t is 5 - 1 = 4. The depth is written from that hit point, mapped from -1..1 to 0..1, so
// balls intersect meshes as solid spheres and not as flat quads. The alpha output carries the
// outline coverage.
const char* kImpostorFragment = R"(
in vec3 vWorld;
flat in vec3 vCenter;
flat in float vRadius;
uniform mat4 uViewProjection;
uniform vec3 uEye;
uniform vec4 uColor;
uniform vec4 uTint;
uniform vec3 uEmission;
out vec4 fragColor;
void main() {
  vec3 ray = normalize(vWorld - uEye);
  vec3 oc = uEye - vCenter;
  float b = dot(oc, ray);
  vec3 nearest = oc - b * ray;  // from the centre to the ray's closest point
  float miss = length(nearest);
  // Distance inside the outline in pixels: the edge pixel's coverage for multisampling.
  float inside = vRadius - miss;
  float coverage = clamp(inside / max(fwidth(inside), 1e-6) + 0.5, 0.0, 1.0);
  if (coverage <= 0.0) discard;
  float t = -b - sqrt(max(vRadius * vRadius - miss * miss, 0.0));
  vec3 hit = uEye + ray * t;
  vec3 n = normalize(hit - vCenter);
  vec4 base = uColor * uTint;
  vec3 c = shade(base.rgb, n, -ray) + uEmission;
  vec4 clip = uViewProjection * vec4(hit, 1.0);
  gl_FragDepth = clamp(clip.z / clip.w * 0.5 + 0.5, 0.0, 1.0);
  fragColor = vec4(applyFog(c, t), coverage);
}
)";

// The background: a vertical gradient from the top colour to the bottom one with a soft light
// behind the course, so the scene has depth. Drawn first, without depth.
const char* kBackgroundVertex = R"(
out vec2 vUv;
void main() {
  vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
  vUv = p;
  gl_Position = vec4(p * 2.0 - 1.0, 1.0, 1.0);
}
)";

// The light is centred a little above the middle of the screen. It is scaled from the difference
// of the two colours, so equal colours give a flat background. uAspect stretches the horizontal
// distance, which keeps the light round when it is the width divided by the height.
const char* kBackgroundFragment = R"(
in vec2 vUv;
uniform vec3 uTop;
uniform vec3 uBottom;
uniform float uAspect;
out vec4 fragColor;
void main() {
  vec3 c = mix(uBottom, uTop, smoothstep(0.0, 1.0, vUv.y));
  vec2 q = (vUv - vec2(0.5, 0.62)) * vec2(uAspect, 1.0);
  float glow = 1.0 - smoothstep(0.0, 0.75, length(q));
  c += (uTop - uBottom) * 0.35 * glow;
  fragColor = vec4(c, 1.0);
}
)";

// Shows the resolved frame. With `uSmooth` 1 (no multisampling available) it also softens
// edges: where the luminance steps, the pixel is blended along the edge with its neighbours.
const char* kPresentFragment = R"(
in vec2 vUv;
uniform sampler2D uFrame;
uniform vec2 uTexel;
uniform int uSmooth;
out vec4 fragColor;
float luma(vec3 c) { return dot(c, vec3(0.299, 0.587, 0.114)); }
void main() {
  vec3 m = texture(uFrame, vUv).rgb;
  if (uSmooth == 0) {
    fragColor = vec4(m, 1.0);
    return;
  }
  vec3 n = texture(uFrame, vUv + vec2(0.0, uTexel.y)).rgb;
  vec3 s = texture(uFrame, vUv - vec2(0.0, uTexel.y)).rgb;
  vec3 e = texture(uFrame, vUv + vec2(uTexel.x, 0.0)).rgb;
  vec3 w = texture(uFrame, vUv - vec2(uTexel.x, 0.0)).rgb;
  float dx = abs(luma(e) - luma(w)), dy = abs(luma(n) - luma(s));
  float contrast = max(dx, dy);
  if (contrast < 0.06) {
    fragColor = vec4(m, 1.0);
    return;
  }
  // Blend across the edge: a vertical step blends with the pixels above and below.
  vec3 across = dy > dx ? (n + s) : (e + w);
  fragColor = vec4(mix(m, across * 0.5, 0.5), 1.0);
}
)";

// Ribbon vertices are already in world space, so there is no instance matrix. The distance to the
// eye is taken at each vertex and interpolated for the fog.
const char* kColorVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec4 aColor;
uniform mat4 uViewProjection;
uniform vec3 uEye;
out vec4 vColor;
out float vDistance;
void main() {
  vColor = aColor;
  vDistance = distance(aPosition, uEye);
  gl_Position = uViewProjection * vec4(aPosition, 1.0);
}
)";

// The vertex colour is multiplied by the material's colour and tint, alpha included, so either
// side can fade a ribbon out. Emission adds to the colour only.
const char* kColorFragment = R"(
in vec4 vColor;
in float vDistance;
uniform vec4 uColor;
uniform vec4 uTint;
uniform vec3 uEmission;
out vec4 fragColor;
void main() {
  vec4 c = vColor * uColor * uTint;
  fragColor = vec4(applyFog(c.rgb + uEmission, vDistance), c.a);
}
)";

// Used for both glyphs and world pictures, whose corners arrive in world space.
const char* kTexturedVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform mat4 uViewProjection;
uniform vec3 uEye;
out vec2 vUv;
out vec4 vColor;
out float vDistance;
void main() {
  vUv = aUv;
  vColor = aColor;
  vDistance = distance(aPosition, uEye);
  gl_Position = uViewProjection * vec4(aPosition, 1.0);
}
)";

// Fog changes only the colour; the texture's alpha still decides the shape, so distant text does
// not turn into a fogged rectangle.
const char* kTexturedFragment = R"(
in vec2 vUv;
in vec4 vColor;
in float vDistance;
uniform sampler2D uTexture;
out vec4 fragColor;
void main() {
  vec4 c = texture(uTexture, vUv) * vColor;
  fragColor = vec4(applyFog(c.rgb, vDistance), c.a);
}
)";

// Maps 0..uScreen to -1..1 with y pointing up. On a 540x960 screen, the point (270, 240) becomes
// (0, -0.5).
const char* kUiVertex = R"(
layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform vec2 uScreen;
out vec2 vUv;
out vec4 vColor;
void main() {
  vUv = aUv;
  vColor = aColor;
  gl_Position = vec4(aPosition / uScreen * 2.0 - 1.0, 0.0, 1.0);
}
)";

// With a white texture this gives the plain vertex colour, so solid shapes and pictures can share
// one program.
const char* kUiFragment = R"(
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTexture;
out vec4 fragColor;
void main() { fragColor = texture(uTexture, vUv) * vColor; }
)";

// A linked program with its uniform locations looked up once by name. A missing name is cached as
// -1, which GL ignores when it is set. The program must be in use before a location from at() is
// written to.
struct Program {
  GLuint id = 0;
  std::unordered_map<std::string, GLint> uniforms;
  GLint at(const char* name) {
    auto it = uniforms.find(name);
    if (it != uniforms.end()) return it->second;
    GLint loc = glGetUniformLocation(id, name);
    uniforms.emplace(name, loc);
    return loc;
  }
};

struct GpuMesh {
  GLuint vao = 0, vbo = 0, ibo = 0;
  GLsizei indexCount = 0;
};

/// The offscreen target the frame is drawn into: multisampled when the context offers it,
/// resolved into a texture that the present pass shows.
struct FrameTarget {
  GLuint drawFbo = 0, color = 0, depth = 0;  // multisampled (samples > 1) or the resolve FBO
  GLuint resolveFbo = 0, resolveTexture = 0, resolveDepth = 0;
  int width = 0, height = 0;
  // More than 1 means separate multisampled buffers; otherwise drawing goes straight into the
  // resolve framebuffer.
  int samples = 0;
};

// Blended surfaces are still tested against depth but do not write it, so they cannot hide what is
// drawn after them. Callers must turn the depth mask back on afterwards, since it also affects
// clearing.
void setBlend(BlendMode mode) {
  switch (mode) {
    case BlendMode::Opaque:
      glDisable(GL_BLEND);
      glDepthMask(GL_TRUE);
      break;
    case BlendMode::Alpha:
      glEnable(GL_BLEND);
      // Alpha has its own factors so that an opaque target stays opaque: a half-transparent pixel
      // gives 0.5 + 1 * 0.5 = 1. Using the colour factors for alpha would leave 0.75.
      glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
      glDepthMask(GL_FALSE);
      break;
    case BlendMode::Additive:
      glEnable(GL_BLEND);
      glBlendFunc(GL_SRC_ALPHA, GL_ONE);
      glDepthMask(GL_FALSE);
      break;
  }
}

// Lighting strengths the settings leave out: how much the rim lifts edges, how glossy
// surfaces are.
constexpr float kRimStrength = 0.28f;
constexpr float kBallGloss = 0.45f;
constexpr float kSurfaceGloss = 0.12f;

}  // namespace

// Holds the GL objects behind the public calls. The primitive meshes and the ball quad take their
// transforms from one shared instance buffer, filled once per scene; the ribbon, textured and UI
// buffers are refilled as they are drawn.
struct GlRenderer::Impl {
  std::string header;
  GlRendererOptions options;
  Program mesh, impostor, background, present, color, textured, ui;
  std::array<GpuMesh, kPrimitiveMeshCount> meshes{};
  GLuint impostorVao = 0, impostorVbo = 0, impostorIbo = 0;
  // The full-screen passes build their corners from gl_VertexID, but a core profile still needs a
  // vertex array bound to draw.
  GLuint emptyVao = 0;
  GLuint instanceBuffer = 0;
  GLuint colorVao = 0, colorVbo = 0, colorIbo = 0;
  GLuint texturedVao = 0, texturedVbo = 0, texturedIbo = 0;
  GLuint uiVao = 0, uiVbo = 0, uiIbo = 0;
  FrameTarget target;
  std::vector<GLuint> textures{0};  // handle -> texture; handle 0 is none
  // Kept between frames so that its memory is reused.
  std::vector<InstanceTransform> staging;

  // The header comes first because GLSL wants #version before anything else, and the prelude comes
  // before the body that calls its functions. Returns 0 on failure, with the compiler's log in
  // `error`.
  GLuint compile(GLenum type, const std::string& prelude, const char* body, std::string* error) {
    std::string source = header + prelude + body;
    GLuint s = glCreateShader(type);
    const char* src = source.c_str();
    glShaderSource(s, 1, &src, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
      char log[2048];
      glGetShaderInfoLog(s, sizeof log, nullptr, log);
      if (error) *error = std::string("shader compile failed: ") + log;
      glDeleteShader(s);
      return 0;
    }
    return s;
  }

  // The preludes hold the shared functions (fog, shading) each stage uses.
  bool link(Program& p, const char* vs, const std::string& vsPrelude, const char* fs,
            const std::string& fsPrelude, std::string* error) {
    GLuint v = compile(GL_VERTEX_SHADER, vsPrelude, vs, error);
    GLuint f = compile(GL_FRAGMENT_SHADER, fsPrelude, fs, error);
    if (!v || !f) return false;
    p.id = glCreateProgram();
    glAttachShader(p.id, v);
    glAttachShader(p.id, f);
    glLinkProgram(p.id);
    // The shaders are still attached, so this only marks them; GL frees them together with the
    // program.
    glDeleteShader(v);
    glDeleteShader(f);
    GLint ok = 0;
    glGetProgramiv(p.id, GL_LINK_STATUS, &ok);
    if (!ok) {
      char log[2048];
      glGetProgramInfoLog(p.id, sizeof log, nullptr, log);
      if (error) *error = std::string("shader link failed: ") + log;
      return false;
    }
    return true;
  }

  // Stops at the first program that fails, so `error` describes that one. The background and
  // present passes share a vertex shader because both cover the whole screen.
  bool linkAll(std::string* error) {
    const std::string fog = kFogFunction;
    const std::string lit = std::string(kFogFunction) + kShadeFunction;
    return link(mesh, kMeshVertex, "", kMeshFragment, lit, error) &&
           link(impostor, kImpostorVertex, "", kImpostorFragment, lit, error) &&
           link(background, kBackgroundVertex, "", kBackgroundFragment, "", error) &&
           link(present, kBackgroundVertex, "", kPresentFragment, "", error) &&
           link(color, kColorVertex, "", kColorFragment, fog, error) &&
           link(textured, kTexturedVertex, "", kTexturedFragment, fog, error) &&
           link(ui, kUiVertex, "", kUiFragment, "", error);
  }

  // Uploads into a stream buffer, growing it by orphaning.
  static void upload(GLenum target, GLuint buffer, const void* data, GLsizeiptr bytes) {
    // Allocating with null data gives the buffer fresh storage, so the driver need not wait for
    // earlier draws that still read the old contents. When the target is the index buffer, this
    // bind also changes the bound vertex array, so callers bind the matching one first.
    glBindBuffer(target, buffer);
    glBufferData(target, bytes, nullptr, GL_STREAM_DRAW);
    glBufferSubData(target, 0, bytes, data);
  }

  // Writes to the program in use, so `p` must be made current first. The fog's alpha is its
  // switch: 0 makes the fog factor zero at any distance.
  void setCamera(Program& p, const RenderFrame& f) {
    glUniformMatrix4fv(p.at("uViewProjection"), 1, GL_FALSE, f.camera.viewProjection.m);
    glUniform3f(p.at("uEye"), f.camera.position.x, f.camera.position.y, f.camera.position.z);
    const FogSettings& fog = f.settings.fog;
    glUniform4f(p.at("uFog"), fog.color.r, fog.color.g, fog.color.b, fog.enabled ? 1.0f : 0.0f);
    glUniform2f(p.at("uFogRange"), fog.start, fog.end);
  }

  // The settings give the direction the light travels, while the shader wants the direction
  // towards it: light falling along (0, -1, 0) becomes (0, 1, 0).
  void setLight(Program& p, const RenderSettings& s, float gloss) {
    Vec3 toLight = (-s.lightDirection).normalized();
    glUniform3f(p.at("uAmbient"), s.ambientColor.r, s.ambientColor.g, s.ambientColor.b);
    glUniform3f(p.at("uLightColor"), s.lightColor.r, s.lightColor.g, s.lightColor.b);
    glUniform3f(p.at("uToLight"), toLight.x, toLight.y, toLight.z);
    const Color rim = s.rimColor * kRimStrength;
    glUniform3f(p.at("uRimColor"), rim.r, rim.g, rim.b);
    glUniform1f(p.at("uGloss"), gloss);
  }

  // Emission's alpha is dropped because the shaders add emission to the colour without touching
  // transparency.
  void setMaterial(Program& p, const Material& m) {
    Color c = m.color(kColorProperty);
    Color t = m.color(kTintColorProperty);
    Color e = m.color(kEmissionColorProperty);
    glUniform4f(p.at("uColor"), c.r, c.g, c.b, c.a);
    glUniform4f(p.at("uTint"), t.r, t.g, t.b, t.a);
    glUniform3f(p.at("uEmission"), e.r, e.g, e.b);
  }

  void uploadMeshes();
  void makeImpostorQuad();
  void releaseTarget();
  bool makeTarget(int width, int height);
  void drawBatch(const MeshBatch& b, std::size_t offset, bool asImpostor, RenderStats& stats);
};

// Stores each mesh at its enum value, which is how drawBatch finds it again. The instance buffer
// must have been generated before this runs.
void GlRenderer::Impl::uploadMeshes() {
  for (int k = 0; k < kPrimitiveMeshCount; ++k) {
    MeshData data = buildPrimitiveMesh(static_cast<PrimitiveMesh>(k));
    GpuMesh& m = meshes[static_cast<std::size_t>(k)];
    makeVertexArray(m.vao, m.vbo, m.ibo);
    glBufferData(GL_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(data.vertices.size() * sizeof(MeshVertex)),
                 data.vertices.data(), GL_STATIC_DRAW);
    floatAttribute(0, 3, sizeof(MeshVertex), offsetof(MeshVertex, position));
    floatAttribute(1, 3, sizeof(MeshVertex), offsetof(MeshVertex, normal));
    // Indices are 16-bit here, and drawBatch draws them as GL_UNSIGNED_SHORT; the two must change
    // together.
    glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(data.indices.size() * sizeof(std::uint16_t)),
                 data.indices.data(), GL_STATIC_DRAW);
    m.indexCount = static_cast<GLsizei>(data.indices.size());
    glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer);
    // A divisor of 1 moves these attributes on once per instance instead of once per vertex. Their
    // pointers are left to drawBatch, since they depend on where the batch starts in the shared
    // buffer.
    for (GLuint a = 2; a <= 4; ++a) {
      glEnableVertexAttribArray(a);
      glVertexAttribDivisor(a, 1);
    }
  }
}

// Gives the quad the same instance attributes, 2 to 4, as the meshes, so drawBatch can draw either
// kind. The corners run from -1 to 1 and the shader scales them to the ball's outline.
void GlRenderer::Impl::makeImpostorQuad() {
  const float corners[8] = {-1, -1, 1, -1, 1, 1, -1, 1};
  const std::uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
  makeVertexArray(impostorVao, impostorVbo, impostorIbo);
  glBufferData(GL_ARRAY_BUFFER, sizeof corners, corners, GL_STATIC_DRAW);
  floatAttribute(0, 2, 2 * sizeof(float), 0);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof indices, indices, GL_STATIC_DRAW);
  glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer);
  for (GLuint a = 2; a <= 4; ++a) {
    glEnableVertexAttribArray(a);
    glVertexAttribDivisor(a, 1);
  }
}

// Also works before any target exists, because GL ignores the name 0 in deletes.
void GlRenderer::Impl::releaseTarget() {
  FrameTarget& t = target;
  GLuint fbos[] = {t.drawFbo, t.resolveFbo};
  GLuint renderbuffers[] = {t.color, t.depth, t.resolveDepth};
  // Without multisampling both fields hold the same framebuffer, which must be deleted only once.
  if (t.drawFbo != t.resolveFbo) glDeleteFramebuffers(1, &fbos[0]);
  glDeleteFramebuffers(1, &fbos[1]);
  glDeleteRenderbuffers(3, renderbuffers);
  glDeleteTextures(1, &t.resolveTexture);
  // The sample count is a setting, not a GL object, so it outlives the reset; makeTarget reads it
  // straight afterwards.
  const int samples = t.samples;
  t = {};
  t.samples = samples;
}

// The resolve texture always exists (the present pass reads it); the multisampled buffers only
// when the context offers more than one sample.
bool GlRenderer::Impl::makeTarget(int width, int height) {
  releaseTarget();
  FrameTarget& t = target;
  t.width = width;
  t.height = height;
  glGenTextures(1, &t.resolveTexture);
  glBindTexture(GL_TEXTURE_2D, t.resolveTexture);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
  // The texture is shown at its own size, so nearest filtering passes pixels through without
  // blurring them.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glGenFramebuffers(1, &t.resolveFbo);
  glBindFramebuffer(GL_FRAMEBUFFER, t.resolveFbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.resolveTexture, 0);
  if (t.samples > 1) {
    glGenRenderbuffers(1, &t.color);
    glBindRenderbuffer(GL_RENDERBUFFER, t.color);
    // The colour format matches the resolve texture's, as ES 3.0 requires for a multisample
    // resolve.
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, t.samples, GL_RGBA8, width, height);
    glGenRenderbuffers(1, &t.depth);
    glBindRenderbuffer(GL_RENDERBUFFER, t.depth);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, t.samples, GL_DEPTH_COMPONENT24, width,
                                     height);
    glGenFramebuffers(1, &t.drawFbo);
    glBindFramebuffer(GL_FRAMEBUFFER, t.drawFbo);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, t.color);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, t.depth);
  } else {
    glGenRenderbuffers(1, &t.resolveDepth);
    glBindRenderbuffer(GL_RENDERBUFFER, t.resolveDepth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, t.resolveDepth);
    // Sharing the framebuffer tells endFrame that there is nothing to resolve.
    t.drawFbo = t.resolveFbo;
  }
  // Checks the framebuffer bound last, which is the one the scene is drawn into.
  const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  return complete;
}

// Draws one batch as instances of its mesh or of the ball quad. The caller has already chosen the
// program, blending and material, and uploaded the transforms; `offset` is the index of the
// batch's first instance.
void GlRenderer::Impl::drawBatch(const MeshBatch& b, std::size_t offset, bool asImpostor,
                                 RenderStats& stats) {
  const GpuMesh& m = meshes[static_cast<std::size_t>(b.mesh)];
  glBindVertexArray(asImpostor ? impostorVao : m.vao);
  glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer);
  for (GLuint row = 0; row < 3; ++row) {
    // The pointers are moved to the batch's first instance, because ES 3.0 has no draw call that
    // takes a base instance. Within an instance, rows 0, 1 and 2 start at bytes 0, 16 and 32.
    auto at = offset * sizeof(InstanceTransform) + row * 4 * sizeof(float);
    glVertexAttribPointer(2 + row, 4, GL_FLOAT, GL_FALSE, sizeof(InstanceTransform),
                          reinterpret_cast<void*>(at));
  }
  const auto count = static_cast<GLsizei>(b.instances.size());
  const GLsizei indexCount = asImpostor ? 6 : m.indexCount;
  glDrawElementsInstanced(GL_TRIANGLES, indexCount, GL_UNSIGNED_SHORT, nullptr, count);
  ++stats.drawCalls;
  ++stats.meshDrawCalls;
  stats.instances += count;
  // Ten balls drawn as quads count as 6 / 3 * 10 = 20 triangles.
  stats.triangles += indexCount / 3 * count;
}

GlRenderer::GlRenderer() : impl_(std::make_unique<Impl>()) {}

GlRenderer::~GlRenderer() {
  // Without a program init never got as far as creating GL objects, so no GL call is made and no
  // context is needed. Otherwise the context must still be current here.
  if (!impl_ || impl_->mesh.id == 0) return;
  Impl& g = *impl_;
  g.releaseTarget();
  for (auto& m : g.meshes) {
    glDeleteVertexArrays(1, &m.vao);
    glDeleteBuffers(1, &m.vbo);
    glDeleteBuffers(1, &m.ibo);
  }
  GLuint buffers[] = {g.instanceBuffer, g.colorVbo, g.colorIbo,    g.texturedVbo, g.texturedIbo,
                      g.uiVbo,          g.uiIbo,    g.impostorVbo, g.impostorIbo};
  glDeleteBuffers(static_cast<GLsizei>(std::size(buffers)), buffers);
  GLuint arrays[] = {g.colorVao, g.texturedVao, g.uiVao, g.impostorVao, g.emptyVao};
  glDeleteVertexArrays(static_cast<GLsizei>(std::size(arrays)), arrays);
  for (GLuint t : g.textures)
    if (t) glDeleteTextures(1, &t);
  for (Program* p : {&g.mesh, &g.impostor, &g.background, &g.present, &g.color, &g.textured, &g.ui})
    glDeleteProgram(p->id);
}

// Needs a current GL context. The instance buffer is generated before the meshes and the ball quad
// because both bind it while they are set up. Returns false with the reason when a shader fails or
// GL reports an error.
bool GlRenderer::init(GlApi api, const GlRendererOptions& options, std::string* error) {
  Impl& g = *impl_;
  g.options = options;
  g.header =
      api == GlApi::Es30 ? "#version 300 es\nprecision highp float;\n" : "#version 330 core\n";
  if (!g.linkAll(error)) return false;

  glGenBuffers(1, &g.instanceBuffer);
  g.uploadMeshes();
  g.makeImpostorQuad();
  glGenVertexArrays(1, &g.emptyVao);

  // Ribbons: position + colour.
  makeVertexArray(g.colorVao, g.colorVbo, g.colorIbo);
  // The vertex array remembers the buffer's name, not its storage, so these pointers stay valid
  // when upload() reallocates the buffer.
  floatAttribute(0, 3, sizeof(ColorVertex), offsetof(ColorVertex, position));
  floatAttribute(1, 4, sizeof(ColorVertex), offsetof(ColorVertex, color));

  // Glyphs and world pictures: position + uv + colour.
  makeVertexArray(g.texturedVao, g.texturedVbo, g.texturedIbo);
  floatAttribute(0, 3, sizeof(GlyphVertex), offsetof(GlyphVertex, position));
  floatAttribute(1, 2, sizeof(GlyphVertex), offsetof(GlyphVertex, uv));
  floatAttribute(2, 4, sizeof(GlyphVertex), offsetof(GlyphVertex, color));

  // UI: 2D position + uv + colour.
  makeVertexArray(g.uiVao, g.uiVbo, g.uiIbo);
  floatAttribute(0, 2, sizeof(UiVertex), offsetof(UiVertex, position));
  floatAttribute(1, 2, sizeof(UiVertex), offsetof(UiVertex, uv));
  floatAttribute(2, 4, sizeof(UiVertex), offsetof(UiVertex, color));
  // Unbinds the UI's vertex array so that a later index buffer bind cannot change it by accident.
  glBindVertexArray(0);

  GLint maxSamples = 0;
  glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
  // Asking for 4 samples where the context allows 8 gives 4; where it allows fewer, its limit
  // wins. The target itself is made by the first beginFrame, when the size is known.
  g.target.samples = std::min(options.samples, static_cast<int>(maxSamples));

  const std::uint8_t white[4] = {255, 255, 255, 255};
  white_ = createTexture(1, 1, white, false);
  // GL keeps an error until it is read, so this one check covers the setup calls above.
  GLenum err = glGetError();
  if (err != GL_NO_ERROR) {
    if (error) *error = "GL error " + std::to_string(err) + " while setting up the renderer";
    return false;
  }
  return true;
}

// The answer can change while running, because beginFrame drops the sample count to 0 if a
// multisampled target cannot be made.
Antialiasing GlRenderer::antialiasing() const {
  if (impl_->target.samples > 1) return Antialiasing::Multisample;
  return impl_->options.smoothEdges ? Antialiasing::PostProcess : Antialiasing::None;
}

// Returns a handle, the texture's index in the table, not its GL name. Slot 0 is taken from the
// start, so handles begin at 1 and 0 can mean "no texture". The first row of pixels ends up at v =
// 0.
int GlRenderer::createTexture(int width, int height, const std::uint8_t* rgba, bool mipmaps) {
  GLuint t = 0;
  glGenTextures(1, &t);
  glBindTexture(GL_TEXTURE_2D, t);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                  mipmaps ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  if (mipmaps) glGenerateMipmap(GL_TEXTURE_2D);
  impl_->textures.push_back(t);
  return static_cast<int>(impl_->textures.size() - 1);
}

// Starts the frame's counters from zero and rebuilds the target only when the size changes. The
// size is in pixels, with fractions cut off.
void GlRenderer::beginFrame(Vec2 size, Color clear) {
  stats_ = {};
  Impl& g = *impl_;
  const int w = static_cast<int>(size.x), h = static_cast<int>(size.y);
  if (w != g.target.width || h != g.target.height) {
    if (!g.makeTarget(w, h) && g.target.samples > 1) {
      // The count stays at 0, so later size changes do not try multisampling again.
      g.target.samples = 0;  // multisampling refused at this size: smooth edges afterwards
      g.makeTarget(w, h);
    }
  }
  glBindFramebuffer(GL_FRAMEBUFFER, g.target.drawFbo);
  glViewport(0, 0, w, h);
  // Clearing depth obeys the depth mask; with the mask off, the previous frame's depth would
  // remain.
  glDepthMask(GL_TRUE);
  glClearColor(clear.r, clear.g, clear.b, 1);
  glClearDepthf(1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

// Paints over the whole target without testing or writing depth, so it belongs after beginFrame
// and before the scene.
void GlRenderer::drawBackground(Color top, Color bottom, float aspect) {
  Impl& g = *impl_;
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_BLEND);
  glDepthMask(GL_FALSE);
  glUseProgram(g.background.id);
  glUniform3f(g.background.at("uTop"), top.r, top.g, top.b);
  glUniform3f(g.background.at("uBottom"), bottom.r, bottom.g, bottom.b);
  glUniform1f(g.background.at("uAspect"), aspect);
  glBindVertexArray(g.emptyVao);
  // A single triangle covers the screen. Vertex ids 0, 1 and 2 give the corners (-1, -1), (3, -1)
  // and (-1, 3), and the parts outside the screen are clipped.
  glDrawArrays(GL_TRIANGLES, 0, 3);
  glBindVertexArray(0);
  glDepthMask(GL_TRUE);
  ++stats_.drawCalls;
}

// Draws the mesh batches, then the ribbons, then the glyphs. Batches keep the order of the frame's
// list, so blended ones rely on the caller to place them after what should show through. Without a
// camera nothing is drawn.
void GlRenderer::drawScene(const RenderFrame& frame, int glyphTexture) {
  if (!frame.hasCamera) return;
  Impl& g = *impl_;
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  // The meshes wind outward by cross(b - a, c - a) in a world whose screen has x right and y
  // up with z into it: front faces are clockwise on screen.
  glFrontFace(GL_CW);

  // All instances in one upload; each batch draws from its own offset.
  g.staging.clear();
  for (const MeshBatch& b : frame.batches)
    g.staging.insert(g.staging.end(), b.instances.begin(), b.instances.end());
  if (!g.staging.empty()) {
    Impl::upload(GL_ARRAY_BUFFER, g.instanceBuffer, g.staging.data(),
                 static_cast<GLsizeiptr>(g.staging.size() * sizeof(InstanceTransform)));
  }
  // Camera and light are set once for each program here; inside the loop only the material
  // changes.
  const RenderSettings& s = frame.settings;
  glUseProgram(g.mesh.id);
  g.setCamera(g.mesh, frame);
  g.setLight(g.mesh, s, kSurfaceGloss);
  glUseProgram(g.impostor.id);
  g.setCamera(g.impostor, frame);
  g.setLight(g.impostor, s, kBallGloss);
  // The view's up in world space: the second row of the view matrix.
  const Mat4& v = frame.camera.view;
  // The ball's vertex shader builds the quad's two sides from this vector. The matrix is stored by
  // columns, so one row is spread over every fourth element.
  glUniform3f(g.impostor.at("uCameraUp"), v.m[1], v.m[5], v.m[9]);
  std::size_t offset = 0;
  for (const MeshBatch& b : frame.batches) {
    // Only lit spheres become quads, because the ball's fragment shader always applies the
    // lighting.
    const bool asImpostor = g.options.sphereImpostors && b.mesh == PrimitiveMesh::Sphere &&
                            b.material->shading == Shading::Lit;
    Program& p = asImpostor ? g.impostor : g.mesh;
    glUseProgram(p.id);
    setBlend(b.material->blend);
    g.setMaterial(p, *b.material);
    if (!asImpostor) glUniform1i(p.at("uLit"), b.material->shading == Shading::Lit ? 1 : 0);
    // The impostor's outline coverage becomes the share of samples it covers.
    if (asImpostor && b.material->blend == BlendMode::Opaque) glEnable(GL_SAMPLE_ALPHA_TO_COVERAGE);
    // The quad always faces the eye; its winding carries no meaning.
    if (asImpostor) glDisable(GL_CULL_FACE);
    g.drawBatch(b, offset, asImpostor, stats_);
    // Both states are put back after each batch, so the next one starts the same whether or not
    // this was a ball.
    glDisable(GL_SAMPLE_ALPHA_TO_COVERAGE);
    glEnable(GL_CULL_FACE);
    // Counts instances, in the same order as the upload above. Batches of 3 and 5 instances start
    // at 0 and 3.
    offset += b.instances.size();
  }

  // Ribbons and glyphs are seen from either side.
  glDisable(GL_CULL_FACE);
  if (!frame.ribbons.empty()) {
    glUseProgram(g.color.id);
    g.setCamera(g.color, frame);
    glBindVertexArray(g.colorVao);
    for (const RibbonBatch& r : frame.ribbons) {
      // Ribbons are never drawn opaque, so the alpha in their vertices takes effect whatever the
      // material says.
      setBlend(r.material->blend == BlendMode::Opaque ? BlendMode::Alpha : r.material->blend);
      g.setMaterial(g.color, *r.material);
      // Ribbon batches reuse the same two buffers, one after another, so each is drawn before the
      // next upload replaces it.
      Impl::upload(GL_ARRAY_BUFFER, g.colorVbo, r.vertices.data(),
                   static_cast<GLsizeiptr>(r.vertices.size() * sizeof(ColorVertex)));
      Impl::upload(GL_ELEMENT_ARRAY_BUFFER, g.colorIbo, r.indices.data(),
                   static_cast<GLsizeiptr>(r.indices.size() * sizeof(std::uint32_t)));
      glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(r.indices.size()), GL_UNSIGNED_INT,
                     nullptr);
      ++stats_.drawCalls;
      stats_.triangles += static_cast<int>(r.indices.size() / 3);
    }
  }
  if (!frame.glyphIndices.empty() && glyphTexture > 0) {
    glUseProgram(g.textured.id);
    g.setCamera(g.textured, frame);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, g.textures[static_cast<std::size_t>(glyphTexture)]);
    glUniform1i(g.textured.at("uTexture"), 0);
    setBlend(BlendMode::Alpha);
    // Labels usually sit on a face of their brick: pull them forward to win the depth test.
    glEnable(GL_POLYGON_OFFSET_FILL);
    // Negative values move the fragments' depth towards the eye: the first grows with the
    // surface's slope, the second is a constant amount.
    glPolygonOffset(-1, -4);
    glBindVertexArray(g.texturedVao);
    Impl::upload(GL_ARRAY_BUFFER, g.texturedVbo, frame.glyphVertices.data(),
                 static_cast<GLsizeiptr>(frame.glyphVertices.size() * sizeof(GlyphVertex)));
    Impl::upload(GL_ELEMENT_ARRAY_BUFFER, g.texturedIbo, frame.glyphIndices.data(),
                 static_cast<GLsizeiptr>(frame.glyphIndices.size() * sizeof(std::uint32_t)));
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(frame.glyphIndices.size()), GL_UNSIGNED_INT,
                   nullptr);
    glDisable(GL_POLYGON_OFFSET_FILL);
    ++stats_.drawCalls;
    stats_.triangles += static_cast<int>(frame.glyphIndices.size() / 3);
  }
  glBindVertexArray(0);
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
}

// Draws textured quads into the scene, with one upload for all ranges and one draw call for each.
// It tests against the depth the scene left, so it belongs after drawScene. Range textures must be
// handles from createTexture.
void GlRenderer::drawWorldQuads(const RenderFrame& frame, const std::vector<GlyphVertex>& vertices,
                                const std::vector<std::uint32_t>& indices,
                                const std::vector<TexturedRange>& ranges) {
  if (!frame.hasCamera || indices.empty()) return;
  Impl& g = *impl_;
  glEnable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glUseProgram(g.textured.id);
  g.setCamera(g.textured, frame);
  glUniform1i(g.textured.at("uTexture"), 0);
  glActiveTexture(GL_TEXTURE0);
  setBlend(BlendMode::Alpha);
  glBindVertexArray(g.texturedVao);
  Impl::upload(GL_ARRAY_BUFFER, g.texturedVbo, vertices.data(),
               static_cast<GLsizeiptr>(vertices.size() * sizeof(GlyphVertex)));
  Impl::upload(GL_ELEMENT_ARRAY_BUFFER, g.texturedIbo, indices.data(),
               static_cast<GLsizeiptr>(indices.size() * sizeof(std::uint32_t)));
  for (const TexturedRange& r : ranges) {
    glBindTexture(GL_TEXTURE_2D, g.textures[static_cast<std::size_t>(r.texture)]);
    // The last argument is an offset in bytes: a range starting at index 6 begins at byte 24.
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(r.indexCount), GL_UNSIGNED_INT,
                   reinterpret_cast<void*>(r.firstIndex * sizeof(std::uint32_t)));
    ++stats_.drawCalls;
    stats_.triangles += static_cast<int>(r.indexCount / 3);
  }
  glBindVertexArray(0);
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
}

// Ignores depth, so later ranges cover earlier ones and the order of `ranges` is the painting
// order. `size` must be in the same units as the vertex positions.
void GlRenderer::drawUi(Vec2 size, const std::vector<UiVertex>& vertices,
                        const std::vector<std::uint32_t>& indices,
                        const std::vector<TexturedRange>& ranges) {
  if (indices.empty()) return;
  Impl& g = *impl_;
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  setBlend(BlendMode::Alpha);
  glUseProgram(g.ui.id);
  glUniform2f(g.ui.at("uScreen"), size.x, size.y);
  glUniform1i(g.ui.at("uTexture"), 0);
  glActiveTexture(GL_TEXTURE0);
  glBindVertexArray(g.uiVao);
  Impl::upload(GL_ARRAY_BUFFER, g.uiVbo, vertices.data(),
               static_cast<GLsizeiptr>(vertices.size() * sizeof(UiVertex)));
  Impl::upload(GL_ELEMENT_ARRAY_BUFFER, g.uiIbo, indices.data(),
               static_cast<GLsizeiptr>(indices.size() * sizeof(std::uint32_t)));
  for (const TexturedRange& r : ranges) {
    glBindTexture(GL_TEXTURE_2D, g.textures[static_cast<std::size_t>(r.texture)]);
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(r.indexCount), GL_UNSIGNED_INT,
                   reinterpret_cast<void*>(r.firstIndex * sizeof(std::uint32_t)));
    ++stats_.drawCalls;
    stats_.triangles += static_cast<int>(r.indexCount / 3);
  }
  glBindVertexArray(0);
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
}

void GlRenderer::endFrame() {
  Impl& g = *impl_;
  const FrameTarget& t = g.target;
  if (t.drawFbo != t.resolveFbo) {
    // Averages the samples into the texture that the present pass reads. Only colour is copied,
    // since nothing reads depth after this.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, t.drawFbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, t.resolveFbo);
    glBlitFramebuffer(0, 0, t.width, t.height, 0, 0, t.width, t.height, GL_COLOR_BUFFER_BIT,
                      GL_NEAREST);
  }
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glViewport(0, 0, t.width, t.height);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_BLEND);
  glUseProgram(g.present.id);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, t.resolveTexture);
  glUniform1i(g.present.at("uFrame"), 0);
  glUniform2f(g.present.at("uTexel"), 1.0f / static_cast<float>(t.width),
              1.0f / static_cast<float>(t.height));
  // Asks antialiasing() on each frame, so the edge smoothing takes over in the same frame that
  // multisampling is given up.
  glUniform1i(g.present.at("uSmooth"), antialiasing() == Antialiasing::PostProcess ? 1 : 0);
  glBindVertexArray(g.emptyVao);
  // This triangle winds counterclockwise, which counts as a back face after drawScene. It is
  // visible because drawScene leaves culling off.
  glDrawArrays(GL_TRIANGLES, 0, 3);
  glBindVertexArray(0);
  ++stats_.drawCalls;
}

// Waits until the GPU has completed the work issued so far.
void GlRenderer::finish() {
  glFinish();
}

// Reads the window's framebuffer, not the offscreen target, so it must run after endFrame and
// before the buffers are swapped. Returns four bytes a pixel.
std::vector<std::uint8_t> GlRenderer::readPixels(int width, int height) const {
  std::vector<std::uint8_t> rows(static_cast<std::size_t>(width) * height * 4);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
  // GL reads from the bottom row up; pictures store the top row first.
  std::vector<std::uint8_t> out(rows.size());
  const std::size_t stride = static_cast<std::size_t>(width) * 4;
  for (int y = 0; y < height; ++y) {
    // With a height of 3, output row 0 comes from GL's row 2, row 1 stays in place and row 2 comes
    // from row 0.
    std::copy_n(rows.begin() + static_cast<std::ptrdiff_t>(stride * (height - 1 - y)), stride,
                out.begin() + static_cast<std::ptrdiff_t>(stride * y));
  }
  return out;
}

}  // namespace cf

#include "platform/window/gl_renderer.h"

#include <epoxy/gl.h>

#include <array>
#include <cstddef>
#include <unordered_map>

namespace cf {
namespace {

/// Makes and binds a vertex array with its own vertex and index buffers.
void makeVertexArray(GLuint& vao, GLuint& vbo, GLuint& ibo) {
  glGenVertexArrays(1, &vao);
  glBindVertexArray(vao);
  glGenBuffers(1, &vbo);
  glGenBuffers(1, &ibo);
  glBindBuffer(GL_ARRAY_BUFFER, vbo);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo);
}

/// Enables attribute `index`: `count` floats at `offset` bytes in a vertex of `stride` bytes.
void floatAttribute(GLuint index, GLint count, std::size_t stride, std::size_t offset) {
  glEnableVertexAttribArray(index);
  glVertexAttribPointer(index, count, GL_FLOAT, GL_FALSE, static_cast<GLsizei>(stride),
                        reinterpret_cast<void*>(offset));
}

// GLSL shared by ES 3.0 and GL 3.3: only the first lines differ.
// Meshes are lit per vertex: the balls are small on screen and the software renderer's cost
// is mostly per fragment, so the fragment shader only passes the colour on.
const char* kMeshVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aRow0;
layout(location = 3) in vec4 aRow1;
layout(location = 4) in vec4 aRow2;
uniform mat4 uViewProjection;
uniform vec3 uEye;
uniform vec4 uColor;
uniform vec4 uTint;
uniform vec3 uEmission;
uniform int uLit;
uniform vec3 uAmbient;
uniform vec3 uLightColor;
uniform vec3 uToLight;
out vec4 vColor;
void main() {
  vec4 p = vec4(aPosition, 1.0);
  vec3 world = vec3(dot(aRow0, p), dot(aRow1, p), dot(aRow2, p));
  vec4 base = uColor * uTint;
  vec3 c = base.rgb;
  if (uLit == 1) {
    // Right for rotations and uniform scales; close enough for the boxes' axis normals too.
    vec3 n = normalize(vec3(dot(aRow0.xyz, aNormal), dot(aRow1.xyz, aNormal),
                            dot(aRow2.xyz, aNormal)));
    c *= uAmbient + uLightColor * max(dot(n, uToLight), 0.0);
  }
  vColor = vec4(applyFog(c + uEmission, distance(world, uEye)), base.a);
  gl_Position = uViewProjection * vec4(world, 1.0);
}
)";

const char* kFogFunction = R"(
uniform vec4 uFog;       // rgb: colour, a: 1 when on
uniform vec2 uFogRange;  // start, end in world units
vec3 applyFog(vec3 c, float d) {
  float span = max(uFogRange.y - uFogRange.x, 1e-4);
  float f = uFog.a * clamp((d - uFogRange.x) / span, 0.0, 1.0);
  return mix(c, uFog.rgb, f);
}
)";

const char* kMeshFragment = R"(
in vec4 vColor;
out vec4 fragColor;
void main() { fragColor = vColor; }
)";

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

const char* kUiFragment = R"(
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTexture;
out vec4 fragColor;
void main() { fragColor = texture(uTexture, vUv) * vColor; }
)";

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

void setBlend(BlendMode mode) {
  switch (mode) {
    case BlendMode::Opaque:
      glDisable(GL_BLEND);
      glDepthMask(GL_TRUE);
      break;
    case BlendMode::Alpha:
      glEnable(GL_BLEND);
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

}  // namespace

struct GlRenderer::Impl {
  std::string header;
  Program mesh, color, textured, ui;
  std::array<GpuMesh, kPrimitiveMeshCount> meshes{};
  GLuint instanceBuffer = 0;
  GLsizeiptr instanceCapacity = 0;
  GLuint colorVao = 0, colorVbo = 0, colorIbo = 0;
  GLuint texturedVao = 0, texturedVbo = 0, texturedIbo = 0;
  GLuint uiVao = 0, uiVbo = 0, uiIbo = 0;
  std::vector<GLuint> textures{0};  // handle -> texture; handle 0 is none
  std::vector<InstanceTransform> staging;

  GLuint compile(GLenum type, const char* body, std::string* error, bool fog) {
    std::string source = header + (fog ? kFogFunction : "") + body;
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

  // `fog` says which stage applies the fog: 1 the vertex shader, 2 the fragment shader.
  bool link(Program& p, const char* vs, const char* fs, int fog, std::string* error) {
    GLuint v = compile(GL_VERTEX_SHADER, vs, error, fog == 1);
    GLuint f = compile(GL_FRAGMENT_SHADER, fs, error, fog == 2);
    if (!v || !f) return false;
    p.id = glCreateProgram();
    glAttachShader(p.id, v);
    glAttachShader(p.id, f);
    glLinkProgram(p.id);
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

  // Uploads into a stream buffer, growing it by orphaning.
  static void upload(GLenum target, GLuint buffer, const void* data, GLsizeiptr bytes) {
    glBindBuffer(target, buffer);
    glBufferData(target, bytes, nullptr, GL_STREAM_DRAW);
    glBufferSubData(target, 0, bytes, data);
  }

  void setCamera(Program& p, const RenderFrame& f) {
    glUniformMatrix4fv(p.at("uViewProjection"), 1, GL_FALSE, f.camera.viewProjection.m);
    glUniform3f(p.at("uEye"), f.camera.position.x, f.camera.position.y, f.camera.position.z);
    const FogSettings& fog = f.settings.fog;
    glUniform4f(p.at("uFog"), fog.color.r, fog.color.g, fog.color.b, fog.enabled ? 1.0f : 0.0f);
    glUniform2f(p.at("uFogRange"), fog.start, fog.end);
  }

  void setMaterial(Program& p, const Material& m) {
    Color c = m.color(kColorProperty);
    Color t = m.color(kTintColorProperty);
    Color e = m.color(kEmissionColorProperty);
    glUniform4f(p.at("uColor"), c.r, c.g, c.b, c.a);
    glUniform4f(p.at("uTint"), t.r, t.g, t.b, t.a);
    glUniform3f(p.at("uEmission"), e.r, e.g, e.b);
  }
};

GlRenderer::GlRenderer() : impl_(std::make_unique<Impl>()) {}

GlRenderer::~GlRenderer() {
  if (!impl_ || impl_->mesh.id == 0) return;
  Impl& g = *impl_;
  for (auto& m : g.meshes) {
    glDeleteVertexArrays(1, &m.vao);
    glDeleteBuffers(1, &m.vbo);
    glDeleteBuffers(1, &m.ibo);
  }
  GLuint buffers[] = {g.instanceBuffer, g.colorVbo, g.colorIbo, g.texturedVbo,
                      g.texturedIbo,    g.uiVbo,    g.uiIbo};
  glDeleteBuffers(static_cast<GLsizei>(std::size(buffers)), buffers);
  GLuint arrays[] = {g.colorVao, g.texturedVao, g.uiVao};
  glDeleteVertexArrays(3, arrays);
  for (GLuint t : g.textures)
    if (t) glDeleteTextures(1, &t);
  for (Program* p : {&g.mesh, &g.color, &g.textured, &g.ui})
    glDeleteProgram(p->id);
}

bool GlRenderer::init(GlApi api, std::string* error) {
  Impl& g = *impl_;
  g.header =
      api == GlApi::Es30 ? "#version 300 es\nprecision highp float;\n" : "#version 330 core\n";
  if (!g.link(g.mesh, kMeshVertex, kMeshFragment, 1, error) ||
      !g.link(g.color, kColorVertex, kColorFragment, 2, error) ||
      !g.link(g.textured, kTexturedVertex, kTexturedFragment, 2, error) ||
      !g.link(g.ui, kUiVertex, kUiFragment, 0, error)) {
    return false;
  }

  glGenBuffers(1, &g.instanceBuffer);
  for (int k = 0; k < kPrimitiveMeshCount; ++k) {
    MeshData data = buildPrimitiveMesh(static_cast<PrimitiveMesh>(k));
    GpuMesh& m = g.meshes[static_cast<std::size_t>(k)];
    glGenVertexArrays(1, &m.vao);
    glBindVertexArray(m.vao);
    glGenBuffers(1, &m.vbo);
    glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
    glBufferData(GL_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(data.vertices.size() * sizeof(MeshVertex)),
                 data.vertices.data(), GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                          reinterpret_cast<void*>(offsetof(MeshVertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                          reinterpret_cast<void*>(offsetof(MeshVertex, normal)));
    glGenBuffers(1, &m.ibo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(data.indices.size() * sizeof(std::uint16_t)),
                 data.indices.data(), GL_STATIC_DRAW);
    m.indexCount = static_cast<GLsizei>(data.indices.size());
    glBindBuffer(GL_ARRAY_BUFFER, g.instanceBuffer);
    for (GLuint a = 2; a <= 4; ++a) {
      glEnableVertexAttribArray(a);
      glVertexAttribDivisor(a, 1);
    }
  }

  // Ribbons: position + colour.
  makeVertexArray(g.colorVao, g.colorVbo, g.colorIbo);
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
  glBindVertexArray(0);

  const std::uint8_t white[4] = {255, 255, 255, 255};
  white_ = createTexture(1, 1, white, false);
  GLenum err = glGetError();
  if (err != GL_NO_ERROR) {
    if (error) *error = "GL error " + std::to_string(err) + " while setting up the renderer";
    return false;
  }
  return true;
}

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

void GlRenderer::beginFrame(Vec2 size, Color clear) {
  stats_ = {};
  glViewport(0, 0, static_cast<GLsizei>(size.x), static_cast<GLsizei>(size.y));
  glDepthMask(GL_TRUE);
  glClearColor(clear.r, clear.g, clear.b, 1);
  glClearDepthf(1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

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
  glUseProgram(g.mesh.id);
  g.setCamera(g.mesh, frame);
  const RenderSettings& s = frame.settings;
  Vec3 toLight = (-s.lightDirection).normalized();
  glUniform3f(g.mesh.at("uAmbient"), s.ambientColor.r, s.ambientColor.g, s.ambientColor.b);
  glUniform3f(g.mesh.at("uLightColor"), s.lightColor.r, s.lightColor.g, s.lightColor.b);
  glUniform3f(g.mesh.at("uToLight"), toLight.x, toLight.y, toLight.z);
  std::size_t offset = 0;
  for (const MeshBatch& b : frame.batches) {
    const GpuMesh& m = g.meshes[static_cast<std::size_t>(b.mesh)];
    setBlend(b.material->blend);
    g.setMaterial(g.mesh, *b.material);
    glUniform1i(g.mesh.at("uLit"), b.material->shading == Shading::Lit ? 1 : 0);
    glBindVertexArray(m.vao);
    glBindBuffer(GL_ARRAY_BUFFER, g.instanceBuffer);
    for (GLuint row = 0; row < 3; ++row) {
      auto at = offset * sizeof(InstanceTransform) + row * 4 * sizeof(float);
      glVertexAttribPointer(2 + row, 4, GL_FLOAT, GL_FALSE, sizeof(InstanceTransform),
                            reinterpret_cast<void*>(at));
    }
    const auto count = static_cast<GLsizei>(b.instances.size());
    glDrawElementsInstanced(GL_TRIANGLES, m.indexCount, GL_UNSIGNED_SHORT, nullptr, count);
    ++stats_.drawCalls;
    ++stats_.meshDrawCalls;
    stats_.instances += count;
    stats_.triangles += m.indexCount / 3 * count;
    offset += b.instances.size();
  }

  // Ribbons and glyphs are seen from either side.
  glDisable(GL_CULL_FACE);
  if (!frame.ribbons.empty()) {
    glUseProgram(g.color.id);
    g.setCamera(g.color, frame);
    glBindVertexArray(g.colorVao);
    for (const RibbonBatch& r : frame.ribbons) {
      setBlend(r.material->blend == BlendMode::Opaque ? BlendMode::Alpha : r.material->blend);
      g.setMaterial(g.color, *r.material);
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
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(r.indexCount), GL_UNSIGNED_INT,
                   reinterpret_cast<void*>(r.firstIndex * sizeof(std::uint32_t)));
    ++stats_.drawCalls;
    stats_.triangles += static_cast<int>(r.indexCount / 3);
  }
  glBindVertexArray(0);
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
}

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

void GlRenderer::finish() {
  glFinish();
}

std::vector<std::uint8_t> GlRenderer::readPixels(int width, int height) const {
  std::vector<std::uint8_t> rows(static_cast<std::size_t>(width) * height * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
  // GL reads from the bottom row up; pictures store the top row first.
  std::vector<std::uint8_t> out(rows.size());
  const std::size_t stride = static_cast<std::size_t>(width) * 4;
  for (int y = 0; y < height; ++y) {
    std::copy_n(rows.begin() + static_cast<std::ptrdiff_t>(stride * (height - 1 - y)), stride,
                out.begin() + static_cast<std::ptrdiff_t>(stride * y));
  }
  return out;
}

}  // namespace cf

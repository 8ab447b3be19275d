/*
 * Replays the recorder's GL calls through a small model of the GL state and turns them into
 * records of what was drawn. startFrameLog empties the call list and keeps the state at that
 * moment; drawn starts from that state, follows each change and adds a record for a sphere, a
 * triangle batch or a four-cornered shape. Call startFrameLog before the frame to be examined, or
 * earlier calls are read as part of it. Reading changes neither the calls nor the saved state, so
 * it can be repeated.
 */
#include "frame_log.h"

#include "gl_recorder.h"

#include <GL/gl.h>

#include <cstdio>

// The recorder's state when the log started; the calls are replayed from there.
static struct {
    // These are GL's own initial values, which hold for a log read without startFrameLog.
    unsigned texture = 0, blendSrc = GL_ONE, blendDst = GL_ZERO;
    bool textured = false, blend = false, depthTest = false, depthMask = true;
    float red = 1, alpha = 1;
} start;

void startFrameLog()
{
    glRecorder.calls.clear();
    // The values are matched to the members by position. Swapping two of the same type would still
    // compile and mix up the state.
    start = {glRecorder.boundTexture, glRecorder.blendSrc, glRecorder.blendDst, glRecorderEnabled(GL_TEXTURE_2D),
             glRecorderEnabled(GL_BLEND), glRecorderEnabled(GL_DEPTH_TEST), glRecorder.depthMask,
             glRecorder.color[0], glRecorder.color[3]};
}

std::vector<Drawn> drawn()
{
    std::vector<Drawn> out;
    unsigned texture = start.texture, blendSrc = start.blendSrc, blendDst = start.blendDst;
    bool textured = start.textured, blend = start.blend, depthTest = start.depthTest, depthMask = start.depthMask;
    float red = start.red, alpha = start.alpha;
    // The transform is not part of the saved state: it starts as the identity, so a frame has to
    // set its own translation and rotation to be read correctly.
    double tx = 0, ty = 0, angle = 0;
    bool turned = false;  // a rotation since the last identity: a rotated sprite
    for (size_t i = 0; i < glRecorder.calls.size(); ++i) {
        const GlCall& c = glRecorder.calls[i];
        const std::string& n = c.name;
        Drawn d{};
        // Captures by reference, so a record gets the state as it stands at the drawing call, not
        // at the start of the frame.
        auto stamp = [&](Drawn::Kind kind) {
            d.kind = kind;
            d.texture = texture;
            d.red = red;
            d.alpha = alpha;
            d.blend = blend;
            d.blendSrc = blendSrc;
            d.blendDst = blendDst;
            d.depthTest = depthTest;
            d.depthMask = depthMask;
        };
        if (n == "glBindTexture") texture = unsigned(c.args[1]);
        else if (n == "glEnable" || n == "glDisable") {
            bool on = n == "glEnable";
            if (c.args[0] == GL_TEXTURE_2D) textured = on;
            if (c.args[0] == GL_BLEND) blend = on;
            if (c.args[0] == GL_DEPTH_TEST) depthTest = on;
        } else if (n == "glBlendFunc") {
            blendSrc = unsigned(c.args[0]);
            blendDst = unsigned(c.args[1]);
        } else if (n == "glDepthMask") depthMask = c.args[0] != 0;
        else if (n == "glColor") {
            red = float(c.args[0]);
            alpha = float(c.args[3]);
        } else if (n == "glLoadIdentity") {
            tx = ty = angle = 0;
            turned = false;
        } else if (n == "glTranslatef") {
            // A translation replaces the last one instead of adding to it, which is enough for one
            // translation per identity.
            tx = c.args[0];
            ty = c.args[1];
        } else if (n == "glRotatef") {
            angle = c.args[0];
            turned = true;
        } else if (n == "gluSphere") {
            stamp(Drawn::sphere);
            d.radius = c.args[1];
            out.push_back(d);
        } else if (n == "glBegin") {
            std::vector<std::vector<double>> vertices;
            size_t j = i + 1;
            for (; j < glRecorder.calls.size() && glRecorder.calls[j].name != "glEnd"; ++j)
                if (glRecorder.calls[j].name == "glVertex")
                    vertices.push_back(glRecorder.calls[j].args);
            // Continues after glEnd. State calls between glBegin and glEnd are therefore not
            // followed.
            i = j;
            if (c.args[0] == GL_TRIANGLES) {
                stamp(Drawn::mesh);
                d.firstVertexX = vertices.empty() ? 0 : vertices[0][0];
                out.push_back(d);
                continue;
            }
            // Other batches leave no record unless they have exactly four vertices; the primitive
            // mode is not looked at.
            if (vertices.size() != 4)
                continue;
            // Texturing is tested first, so an untextured shape counts as a fade even when it is
            // rotated.
            stamp(!textured ? Drawn::fade : turned ? Drawn::rotated : Drawn::sprite);
            // Corners come top-right, top-left, bottom-left, bottom-right.
            d.left = (vertices[1][0] + 1) * 320;
            // Maps x from -1..1 to 0..640 pixels: 0 becomes 320. Vertically, y is first multiplied
            // by 1.33f, so 1 / 1.33 becomes 480. The vertices are taken as sent, without
            // translation or rotation, so the rectangle means nothing for rotated sprites.
            d.right = (vertices[0][0] + 1) * 320;
            d.top = (vertices[0][1] * double(1.33f) + 1) * 240;
            d.bottom = (vertices[2][1] * double(1.33f) + 1) * 240;
            d.x = tx;
            d.y = ty;
            // The right-hand x is the half-width only when the corners lie evenly about the
            // origin, as for rotated sprites.
            d.size = vertices[0][0];
            d.angle = angle;
            out.push_back(d);
        }
    }
    return out;
}

// Keeps the drawing order, so positions in the result can be compared with the order of the calls.
std::vector<Drawn> drawnOfKind(const std::vector<Drawn>& all, Drawn::Kind kind)
{
    std::vector<Drawn> out;
    for (const Drawn& d : all)
        if (d.kind == kind)
            out.push_back(d);
    return out;
}

std::string describe(const std::vector<Drawn>& all)
{
    // Indexed by Drawn::Kind, so the names must stay in the order of the enumerators.
    static const char* const kinds[] = {"sprite", "fade", "rotated", "sphere", "mesh"};
    std::string text;
    for (const Drawn& d : all) {
        char line[200];
        std::snprintf(line, sizeof line,
                      "%s texture %u colour %.3g alpha %.4g blend %d (0x%x, 0x%x) at %.2f,%.2f..%.2f,%.2f "
                      "size %.4g angle %.4g radius %g\n",
                      kinds[d.kind], d.texture, d.red, d.alpha, d.blend, d.blendSrc, d.blendDst, d.left, d.bottom,
                      d.right, d.top, d.size, d.angle, d.radius);
        text += line;
    }
    return text;
}

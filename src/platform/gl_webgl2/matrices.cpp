// The modelview and projection matrices and their stacks, multiplied as the fixed-function pipeline does:
// each call multiplies the current matrix on the right.
#include "platform/gl_webgl2/layer_state.h"

#include <cmath>
#include <cstring>

// GL 1.1's guaranteed depths: at least 32 modelview and 2 projection matrices.
constexpr size_t modelviewDepth = 32, projectionDepth = 32;

const Matrix4& identityMatrix()
{
    static const Matrix4 identity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    return identity;
}

// Matrices are stored by column, with row r of column c at c * 4 + r. The product a * b applies b
// to a vertex first, then a.
Matrix4 multiplyMatrices(const Matrix4& a, const Matrix4& b)
{
    Matrix4 r{};
    for (int col = 0; col < 4; ++col)
        for (int row = 0; row < 4; ++row) {
            float sum = 0;
            for (int k = 0; k < 4; ++k)
                sum += a[k * 4 + row] * b[col * 4 + k];
            r[col * 4 + row] = sum;
        }
    return r;
}

Matrix4& currentMatrix()
{
    return layer.matrixMode == GL_PROJECTION ? layer.projection : layer.modelview;
}

static std::vector<Matrix4>& currentStack()
{
    return layer.matrixMode == GL_PROJECTION ? layer.projectionStack : layer.modelviewStack;
}

void multiplyCurrent(const Matrix4& m)
{
    Matrix4& c = currentMatrix();
    // The product is built in a matrix of its own, so c can be both an operand and the target.
    c = multiplyMatrices(c, m);
}

extern "C" {

void glMatrixMode(GLenum mode)
{
    if (mode != GL_MODELVIEW && mode != GL_PROJECTION) {
        layerError(GL_INVALID_ENUM);  // no scene uses the texture matrix
        return;
    }
    layer.matrixMode = mode;
}

void glPushMatrix()
{
    std::vector<Matrix4>& stack = currentStack();
    // The current matrix counts as one level but is not in the vector, so a depth of 32 allows 31
    // saved matrices and refuses the next push.
    if (stack.size() + 1 >= (layer.matrixMode == GL_PROJECTION ? projectionDepth : modelviewDepth)) {
        layerError(GL_STACK_OVERFLOW);
        return;
    }
    stack.push_back(currentMatrix());
}

void glPopMatrix()
{
    std::vector<Matrix4>& stack = currentStack();
    if (stack.empty()) {
        layerError(GL_STACK_UNDERFLOW);
        return;
    }
    currentMatrix() = stack.back();
    stack.pop_back();
}

void glLoadIdentity() { currentMatrix() = identityMatrix(); }

void glLoadMatrixf(const GLfloat* m) { std::memcpy(currentMatrix().data(), m, sizeof(Matrix4)); }

void glMultMatrixf(const GLfloat* m)
{
    Matrix4 matrix;
    std::memcpy(matrix.data(), m, sizeof matrix);
    multiplyCurrent(matrix);
}

// The offsets are elements 12 to 14, the fourth column in column order.
void glTranslatef(GLfloat x, GLfloat y, GLfloat z) { multiplyCurrent({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1}); }

void glScalef(GLfloat x, GLfloat y, GLfloat z) { multiplyCurrent({x, 0, 0, 0, 0, y, 0, 0, 0, 0, z, 0, 0, 0, 0, 1}); }

void glRotatef(GLfloat angle, GLfloat x, GLfloat y, GLfloat z)
{
    // The axis is brought to unit length, since the formula below would otherwise distort as well
    // as turn.
    float length = std::sqrt(x * x + y * y + z * z);
    if (length == 0)
        return;  // no axis: GL leaves the matrix as it is
    float radians = angle * float(M_PI / 180), c = std::cos(radians), s = std::sin(radians);
    float ux = x / length, uy = y / length, uz = z / length, d = 1 - c;
    // Each row of text is one column. For 90 degrees about z, c = 0, s = 1 and d = 1, so the first
    // column is (0, 1, 0) and the x axis turns onto y.
    multiplyCurrent({ux * ux * d + c, uy * ux * d + uz * s, ux * uz * d - uy * s, 0,
                     ux * uy * d - uz * s, uy * uy * d + c, uy * uz * d + ux * s, 0,
                     ux * uz * d + uy * s, uy * uz * d - ux * s, uz * uz * d + c, 0,
                     0, 0, 0, 1});
}

void glFrustum(GLdouble l, GLdouble r, GLdouble b, GLdouble t, GLdouble n, GLdouble f)
{
    // Equal planes would divide by zero below, and both distances must lie in front of the eye.
    if (n <= 0 || f <= 0 || l == r || b == t || n == f) {
        layerError(GL_INVALID_VALUE);
        return;
    }
    // The -1 puts -z into w for the perspective division. With n = 1 and f = 3 the depth terms are
    // -2 and -3: z = -1 gives -1 / 1 = -1, and z = -3 gives 3 / 3 = 1.
    multiplyCurrent({float(2 * n / (r - l)), 0, 0, 0, 0, float(2 * n / (t - b)), 0, 0, float((r + l) / (r - l)),
                     float((t + b) / (t - b)), float(-(f + n) / (f - n)), -1, 0, 0, float(-2 * f * n / (f - n)), 0});
}

void glOrtho(GLdouble l, GLdouble r, GLdouble b, GLdouble t, GLdouble n, GLdouble f)
{
    // Unlike glFrustum, zero or negative n and f are allowed, as nothing is divided by depth.
    if (l == r || b == t || n == f) {
        layerError(GL_INVALID_VALUE);
        return;
    }
    // With l = 0 and r = 640, x is scaled by 2 / 640 and moved by -1, so 0 lands on -1 and 640 on
    // 1.
    multiplyCurrent({float(2 / (r - l)), 0, 0, 0, 0, float(2 / (t - b)), 0, 0, 0, 0, float(-2 / (f - n)), 0,
                     float(-(r + l) / (r - l)), float(-(t + b) / (t - b)), float(-(f + n) / (f - n)), 1});
}

}  // extern "C"

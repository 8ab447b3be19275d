// The recording stand-in keeps the calls in order and the state that code reads back.
#include "gl_recorder.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <gtest/gtest.h>

TEST(GlRecorder, RecordsCallsAndKeepsMatrixState)
{
    glRecorderReset();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glTranslatef(0, 0, -1);
    glBegin(GL_QUADS);
    glTexCoord2f(1, 0);
    glVertex3f(1, 2, 0);
    glEnd();
    GLfloat m[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, m);
    EXPECT_EQ(m[14], -1.0f);
    glPopMatrix();
    glGetFloatv(GL_MODELVIEW_MATRIX, m);
    EXPECT_EQ(m[14], 0.0f);

    auto vertices = glRecorderCalls("glVertex");
    ASSERT_EQ(vertices.size(), 1u);
    EXPECT_EQ(vertices[0].args, (std::vector<double>{1, 2, 0}));
    EXPECT_EQ(glRecorderNames(), "glMatrixMode\nglPushMatrix\nglTranslatef\nglBegin\nglTexCoord\nglVertex\nglEnd\n"
                                 "glGetFloatv\nglPopMatrix\nglGetFloatv\n");
}

TEST(GlRecorder, LookAtMatchesTheFixedFunctionMatrix)
{
    // Looking from +z at the origin is a pure translation by -distance.
    glRecorderReset();
    gluLookAt(0, 0, 5, 0, 0, 0, 0, 1, 0);
    EXPECT_FLOAT_EQ(glRecorder.modelview[0], 1);
    EXPECT_FLOAT_EQ(glRecorder.modelview[5], 1);
    EXPECT_FLOAT_EQ(glRecorder.modelview[10], 1);
    EXPECT_FLOAT_EQ(glRecorder.modelview[14], -5);
}

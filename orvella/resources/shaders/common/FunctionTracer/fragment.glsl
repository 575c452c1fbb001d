#version 120
// A curve through up to 64 points (x, y pairs in the widget's pixels, y up
// from the bottom edge, sorted by x): the line of "thickness" with a glow of
// "glow_size" around it, the fill under it (fading towards the bottom with
// "alpha_fill") and the voice's marker around "feedback_x0" (and
// "feedback_x1" with "stereo"): a scanner
// whose trail of "feedback_width" pixels lights the curve and the fill
// behind it (smooth or hard edged), or a vertical bar; "time" animates them.
// "pass" 1 writes what the marker needs of each pixel (the line's and the
// glow's strengths, the depth under the curve, whether it is under it) into
// a texture, and "pass" 2 draws from that texture ("fields") with the marker
// and without the curve's points: the picture of pass 0 in far less work.
uniform float segments[128];
uniform int nb_segments;
uniform float width;
uniform float total_width;
uniform float offset_x;
uniform float height;
uniform int iter;

uniform float time;
uniform int looped;
uniform float thickness;
uniform float glow_size;
uniform int fill_under_curve;
uniform int alpha_fill;
uniform int bipolar;
uniform vec4 color;
uniform int curve_feedback;
uniform int fill_feedback;
uniform float feedback_width;
uniform float feedback_x0;
uniform float feedback_x1;
uniform vec4 feedback_color;
uniform int feedback_type;
uniform int stereo;
uniform float margin_bottom;
uniform int pass;
uniform sampler2D fields;

varying vec2 vPixel;

vec4 over(vec4 below, vec4 above)
{
    float a = above.a + below.a * (1.0 - above.a);
    if (a <= 0.0)
        return vec4(0.0);
    vec3 rgb = (above.rgb * above.a + below.rgb * below.a * (1.0 - above.a)) / a;
    return vec4(rgb, a);
}

float segmentDistance(vec2 p, vec2 a, vec2 b)
{
    vec2 ab = b - a;
    float len = dot(ab, ab);
    float t = len > 0.0 ? clamp(dot(p - a, ab) / len, 0.0, 1.0) : 0.0;
    return length(p - (a + ab * t));
}

/** How much the marker at x0 lights the pixel column at x (0 to 1). */
float feedbackAmount(float x, float x0)
{
    if (feedback_color.a <= 0.0)
        return 0.0;
    float fw = max(feedback_width, 1.0);
    float behind = x0 - x;
    float pulse = 0.8 + 0.2 * sin(time * 6.2831853);
    if (feedback_type == 0)
    {
        // Smooth scanner: bright at the marker, fading along its trail.
        if (behind < -1.0 || behind > fw)
            return 0.0;
        float k = 1.0 - clamp(behind / fw, 0.0, 1.0);
        return k * k * pulse;
    }
    if (feedback_type == 1)
    {
        // Hard scanner: the whole trail at one brightness.
        float inside = step(-0.5, behind) * step(behind, fw);
        return inside * pulse;
    }
    // Vertical bar at the marker.
    float barHalf = max(thickness, 2.0) * 0.5;
    return (1.0 - smoothstep(barHalf, barHalf + 1.0, abs(behind))) * pulse;
}

void main()
{
    vec2 p = vPixel;
    float halfLine = thickness * 0.5;
    float line = 0.0;
    float glow = 0.0;
    float depth = 0.0;
    bool under = false;
    if (pass == 2)
    {
        vec4 f = texture2D(fields, p / vec2(total_width, height));
        line = f.r;
        glow = 0.3 * f.g;
        depth = f.b;
        under = f.a > 0.5;
    }
    else
    {
        float dist = 1.0e6;
        float curveY = -1.0;
        int last = nb_segments - 1;
        // Only the segments within reach of the pixel's column count: beyond
        // it the line is off and the glow under half a level (the points are
        // sorted by x). The first of them is found by halving.
        float reach = halfLine + 1.0 + 2.5 * glow_size;
        int first = 0;
        int end = last;
        for (int k = 0; k < 6; ++k)
        {
            int mid = (first + end) / 2;
            if (first < end && segments[2 * mid + 2] < p.x - reach)
                first = mid + 1;
            else if (first < end)
                end = mid;
        }
        for (int i = first; i < 63; ++i)
        {
            if (i >= last)
                break;
            vec2 a = vec2(segments[2 * i], segments[2 * i + 1]);
            if (a.x > p.x + reach)
                break;
            vec2 b = vec2(segments[2 * i + 2], segments[2 * i + 3]);
            dist = min(dist, segmentDistance(p, a, b));
            if (p.x >= a.x && p.x <= b.x)
            {
                float t = b.x > a.x ? (p.x - a.x) / (b.x - a.x) : 1.0;
                curveY = max(curveY, mix(a.y, b.y, t));
            }
        }
        if (nb_segments == 1)
            dist = length(p - vec2(segments[0], segments[1]));
        line = 1.0 - smoothstep(halfLine - 0.5, halfLine + 0.5, dist);
        if (glow_size > 0.0)
            glow = 0.3 * exp(-(dist * dist) / (glow_size * glow_size));
        under = fill_under_curve == 1 && curveY >= 0.0 && p.y <= curveY && p.y >= margin_bottom;
        if (under)
            depth = curveY > margin_bottom ? (p.y - margin_bottom) / (curveY - margin_bottom) : 1.0;
        if (pass == 1)
        {
            gl_FragColor = vec4(line, glow / 0.3, depth, under ? 1.0 : 0.0);
            return;
        }
    }

    float lit = curve_feedback == 1 ? feedbackAmount(p.x, feedback_x0) : 0.0;
    if (curve_feedback == 1 && stereo == 1)
        lit = max(lit, feedbackAmount(p.x, feedback_x1));

    vec4 result = vec4(0.0);
    if (under)
    {
        float fillAlpha = alpha_fill == 1 ? 0.05 + 0.2 * depth : 0.15;
        result = over(result, vec4(color.rgb, fillAlpha * color.a));
        if (fill_feedback == 1 && lit > 0.0)
            result = over(result, vec4(feedback_color.rgb, 0.35 * lit * depth * feedback_color.a));
    }
    vec3 lineColour = mix(color.rgb, feedback_color.rgb, lit);
    float lineAlpha = mix(color.a, max(color.a, feedback_color.a), lit);
    result = over(result, vec4(lineColour, glow * lineAlpha));
    result = over(result, vec4(lineColour, line * lineAlpha));
    if (feedback_type == 2 && lit > 0.0 && p.y >= margin_bottom)
        result = over(result, vec4(feedback_color.rgb, 0.6 * lit * feedback_color.a));
    gl_FragColor = result;
}

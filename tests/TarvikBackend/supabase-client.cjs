'use strict'
// The public JavaScript client's table calls against a running tarvik-backend:
//   node supabase-client.cjs URL PUBLISHABLE_KEY ACCESS_TOKEN
// Ends with a non-zero status at the first answer that is not what the client expects.
const assert = require('node:assert/strict')
const { createClient } = require('@supabase/supabase-js')

const [url, key, token] = process.argv.slice(2)
const supabase = createClient(url, key, {
  accessToken: async () => token,
  // No realtime channel is opened; a stand-in transport keeps the client from asking for one.
  realtime: { transport: class {} },
})
const chats = () => supabase.from('chats')
const id = (n) => `00000000-0000-4000-8000-00000000000${n}`

async function expect(label, query, expected) {
  const answer = await query
  const { data, error, status, count } = answer
  const seen = { status, data, ...(count !== null && { count }), ...(error && { code: error.code }) }
  assert.deepEqual(seen, expected, `${label}: ${JSON.stringify(answer)}`)
}

async function main() {
  await expect('insert().select()',
    chats().insert([{ id: id(1), title: 'one', updated_at: '2025-01-01' },
                    { id: id(2), title: 'two, too', updated_at: null }]).select('id,title'),
    { status: 201, data: [{ id: id(1), title: 'one' }, { id: id(2), title: 'two, too' }] })
  await expect('insert().select().single()',
    chats().insert({ id: id(3), title: 'three', updated_at: '2025-01-03' }).select('title').single(),
    { status: 201, data: { title: 'three' } })
  await expect('insert() of a taken id', chats().insert({ id: id(1), title: 'again' }),
    { status: 409, data: null, code: '23505' })
  await expect('upsert().select()', chats().upsert({ id: id(1), title: 'ONE' }).select('title'),
    { status: 201, data: [{ title: 'ONE' }] })
  await expect('upsert() ignoring duplicates',
    chats().upsert([{ id: id(1), title: 'ignored' }, { id: id(4), title: 'four' }], { ignoreDuplicates: true })
      .select('title'),
    { status: 201, data: [{ title: 'four' }] })
  await expect('update()', chats().update({ is_pinned: true }).eq('id', id(3)).select('title,is_pinned'),
    { status: 200, data: [{ title: 'three', is_pinned: true }] })
  await expect('update().select().maybeSingle() of no row',
    chats().update({ title: 'x' }).eq('id', id(9)).select().maybeSingle(), { status: 200, data: null })
  await expect('in()', chats().select('title').in('title', ['ONE', 'two, too']).order('title'),
    { status: 200, data: [{ title: 'ONE' }, { title: 'two, too' }] })
  await expect('not()', chats().select('title').not('updated_at', 'is', null).order('title'),
    { status: 200, data: [{ title: 'ONE' }, { title: 'three' }] })
  await expect('or() with and()',
    chats().select('title').or('title.eq.three,and(title.like.*too,updated_at.is.null)').order('title'),
    { status: 200, data: [{ title: 'three' }, { title: 'two, too' }] })
  await expect('like()', chats().select('title').like('title', '%O%'), { status: 200, data: [{ title: 'ONE' }] })
  await expect('ilike()', chats().select('title').ilike('title', '%O%').order('title'),
    { status: 200, data: [{ title: 'ONE' }, { title: 'four' }, { title: 'two, too' }] })
  await expect('order() with nullsFirst',
    chats().select('title').in('title', ['ONE', 'two, too']).order('updated_at', { ascending: true, nullsFirst: true }),
    { status: 200, data: [{ title: 'two, too' }, { title: 'ONE' }] })
  await expect('range() with an exact count', chats().select('title', { count: 'exact' }).order('title').range(1, 2),
    { status: 206, data: [{ title: 'four' }, { title: 'three' }], count: 4 })
  await expect('a head-only count', chats().select('*', { count: 'exact', head: true }),
    { status: 200, data: null, count: 4 })
  await expect('single()', chats().select('title').eq('id', id(3)).single(), { status: 200, data: { title: 'three' } })
  await expect('single() of no row', chats().select('title').eq('id', id(9)).single(),
    { status: 406, data: null, code: 'PGRST116' })
  await expect('maybeSingle() of no row', chats().select('title').eq('id', id(9)).maybeSingle(),
    { status: 200, data: null })
  await expect('delete().select()', chats().delete().eq('id', id(2)).select('title'),
    { status: 200, data: [{ title: 'two, too' }] })
  await expect('a filter on the owner', chats().select('title').or('user_id.neq.x'),
    { status: 400, data: null, code: '42703' })
  await expect('the wallet', supabase.from('wallets').select('credits').single(),
    { status: 200, data: { credits: 50 } })
}

main().catch((error) => {
  console.error(error.message)
  process.exit(1)
})
